/*
 * Runs a program as a child of the test, with one implementation over CreateProcessW and one over
 * posix_spawn behind the same class. Starting merges the requested variables into the test's
 * environment, sets up the three standard streams and the folder, then launches. Waiting remembers
 * the exit status once it is known, and later waits and kills rely on that instead of asking the
 * system again. The destructor goes through kill, so a child that still runs does not outlive its
 * object.
 */
#include "base/testing/test_process.hpp"

#include <cctype>
#include <thread>
#include <vector>

#include "base/process.hpp"

#ifdef _WIN32
#include <windows.h>

#include "base/wide_text.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;
#endif

namespace qlm::base::testing {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// Whether two "NAME=value" entries name the same variable; Windows names ignore case. An entry
// may start with "=" (Windows keeps the drives' folders so), which belongs to its name.
bool same_name(const std::string& a, const std::string& b) {
  // The search starts at index 1 to step over a leading "=": in "=C:=C:\dir" the name ends at
  // index 3. An entry with no "=" after its first character matches nothing.
  const size_t end_a = a.find('=', 1);
  const size_t end_b = b.find('=', 1);
  if (end_a != end_b || end_a == std::string::npos) return false;
  for (size_t i = 0; i < end_a; ++i) {
#ifdef _WIN32
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
#else
    if (a[i] != b[i]) return false;
#endif
  }
  return true;
}

std::vector<std::string> merged_environment(std::vector<std::string> entries,
                                            const std::vector<std::string>& changes) {
  // Each change removes every entry of its name before it is appended, earlier changes included.
  // From A=1, B=2 and the changes A=3, A=4 comes B=2, A=4.
  for (const std::string& change : changes) {
    std::erase_if(entries, [&](const std::string& entry) { return same_name(entry, change); });
    entries.push_back(change);
  }
  return entries;
}

}  // namespace

#ifdef _WIN32

const int kKilledStatus = 1;

namespace {

std::vector<std::string> own_environment() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  // The block is a run of null-terminated entries closed by an empty one, so the step is the
  // entry's length plus its terminator.
  for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1)
    entries.push_back(utf8_text(entry));
  if (block) FreeEnvironmentStringsW(block);
  return entries;
}

void close_quietly(HANDLE& handle) {
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

// An inheritable handle for one standard stream: the file, or a copy of the test's own stream.
HANDLE stream_handle(const fs::path& file, bool write, DWORD own) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!file.empty()) {
    // Full sharing lets the test open the file while the child still has it open.
    const HANDLE opened = CreateFileW(file.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                      write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return opened == INVALID_HANDLE_VALUE ? nullptr : opened;
  }
  HANDLE copy = nullptr;
  const HANDLE handle = GetStdHandle(own);
  if (!handle || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

struct TestProcess::Impl {
  PROCESS_INFORMATION info{};
  std::optional<int> status;
  ~Impl() {
    close_quietly(info.hProcess);
    close_quietly(info.hThread);
  }
};

Result<TestProcess> TestProcess::start(const fs::path& program, const std::vector<std::string>& args,
                                       const TestProcessOptions& options) {
  HANDLE streams[3] = {stream_handle(options.stdin_file, false, STD_INPUT_HANDLE),
                       stream_handle(options.stdout_file, true, STD_OUTPUT_HANDLE),
                       options.no_stderr ? nullptr : stream_handle(options.stderr_file, true, STD_ERROR_HANDLE)};
  const auto close_streams = [&] {
    for (HANDLE& handle : streams) close_quietly(handle);
  };
  const fs::path* files[3] = {&options.stdin_file, &options.stdout_file, &options.stderr_file};
  // A null handle is an error only for a file that was asked for. A test without a stream of its
  // own just passes that lack on to the child.
  for (int i = 0; i < 3; ++i) {
    if (i == 2 && options.no_stderr) continue;
    if (!files[i]->empty() && !streams[i]) {
      const DWORD error = GetLastError();
      close_streams();
      return Error{utf8_text(files[i]->wstring()) + ": " + system_error_text(error)};
    }
  }

  // The child inherits its three streams and nothing else of the test.
  HANDLE inherited[3];
  DWORD inherited_count = 0;
  // Null handles may not be in the handle list, so the ones that exist are packed to the front.
  for (HANDLE handle : streams) {
    if (handle) inherited[inherited_count++] = handle;
  }
  SIZE_T list_size = 0;
  // Called only for the needed size; this call is expected to fail.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size) ||
      (inherited_count > 0 &&
       !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                  inherited_count * sizeof(HANDLE), nullptr, nullptr))) {
    const DWORD error = GetLastError();
    close_streams();
    return Error{system_error_text(error)};
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams[0];
  startup.StartupInfo.hStdOutput = streams[1];
  startup.StartupInfo.hStdError = streams[2];
  startup.lpAttributeList = list;

  std::wstring environment;
  // Every entry ends with a null character and one more ends the block, as in A=1\0B=2\0\0. The
  // text is wide, hence CREATE_UNICODE_ENVIRONMENT below.
  for (const std::string& entry : merged_environment(own_environment(), options.environment)) {
    environment += wide_text(entry);
    environment += L'\0';
  }
  environment += L'\0';
  std::wstring command_line = wide_text(windows_command_line(utf8_text(program.wstring()), args));
  const std::wstring folder = options.folder.wstring();

  auto impl = std::make_unique<Impl>();
  const BOOL created =
      CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, environment.data(),
                     folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &impl->info);
  // Taken at once, since the cleanup that follows may change the last error.
  const DWORD error = created ? 0 : GetLastError();
  DeleteProcThreadAttributeList(list);
  // The child has its own copies by now. Keeping these would hold the files open in the test as
  // well.
  close_streams();
  if (!created) {
    impl->info = {};
    return Error{utf8_text(program.wstring()) + ": " + system_error_text(error)};
  }
  return TestProcess(std::move(impl));
}

Result<TestProcess> TestProcess::adopt(uint64_t id) {
  auto impl = std::make_unique<Impl>();
  impl->info.dwProcessId = static_cast<DWORD>(id);
  // The three rights serve the wait, the exit code query and the kill. The thread handle stays
  // null, which the destructor's cleanup accepts.
  impl->info.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                    FALSE, static_cast<DWORD>(id));
  if (!impl->info.hProcess)
    return Error{"process " + std::to_string(id) + ": " + system_error_text(GetLastError())};
  return TestProcess(std::move(impl));
}

uint64_t TestProcess::id() const { return impl_ ? impl_->info.dwProcessId : 0; }

std::optional<int> TestProcess::wait(std::chrono::milliseconds limit) {
  if (!impl_) return std::nullopt;
  if (impl_->status) return impl_->status;
  // INFINITE is the largest DWORD and means no limit, so longer limits are cut to one less.
  const DWORD ms = static_cast<DWORD>(std::min<long long>(limit.count(), INFINITE - 1));
  DWORD code = 0;
  if (WaitForSingleObject(impl_->info.hProcess, ms) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(impl_->info.hProcess, &code)) {
    return std::nullopt;
  }
  // Codes with the top bit set turn negative: 0xC0000005 becomes -1073741819.
  impl_->status = static_cast<int>(code);
  return impl_->status;
}

void TestProcess::kill() {
  if (!impl_ || impl_->status) return;
  // Termination is only requested here, so the wait below is what makes sure that the process is
  // gone. If it had already ended by itself, the status is its own exit code.
  TerminateProcess(impl_->info.hProcess, static_cast<UINT>(kKilledStatus));
  wait(std::chrono::milliseconds(INFINITE - 1));
}

#else

// SIGKILL is signal 9, which makes this 137, in line with how wait reports signals.
const int kKilledStatus = 128 + SIGKILL;

struct TestProcess::Impl {
  pid_t pid = -1;
  std::optional<int> status;
};

Result<TestProcess> TestProcess::start(const fs::path& program, const std::vector<std::string>& args,
                                       const TestProcessOptions& options) {
  std::vector<std::string> own;
  for (char** entry = environ; *entry; ++entry) own.emplace_back(*entry);
  std::vector<std::string> env_text = merged_environment(std::move(own), options.environment);
  std::vector<char*> env;
  // `env` and `argv` hold pointers into these strings, so neither text vector may change until the
  // spawn is done. Both pointer arrays end with null.
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_text = args;
  // By convention the first argument is the program itself, which `args` leaves out.
  arg_text.insert(arg_text.begin(), program.string());
  std::vector<char*> argv;
  for (std::string& arg : arg_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (!options.stdin_file.empty())
    posix_spawn_file_actions_addopen(&files, 0, options.stdin_file.c_str(), O_RDONLY, 0);
  const int write_flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!options.stdout_file.empty())
    posix_spawn_file_actions_addopen(&files, 1, options.stdout_file.c_str(), write_flags, 0600);
  if (options.no_stderr) {
    posix_spawn_file_actions_addclose(&files, 2);
  } else if (!options.stderr_file.empty()) {
    posix_spawn_file_actions_addopen(&files, 2, options.stderr_file.c_str(), write_flags, 0600);
  }
  // File actions run in the order they were added, so relative stream paths are resolved against
  // the test's folder, before the change of folder.
  if (!options.folder.empty()) posix_spawn_file_actions_addchdir_np(&files, options.folder.c_str());
  auto impl = std::make_unique<Impl>();
  const int failed = posix_spawn(&impl->pid, program.c_str(), &files, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&files);
  // posix_spawn returns the error number instead of setting errno.
  if (failed != 0) return Error{program.string() + ": " + std::strerror(failed)};
  return TestProcess(std::move(impl));
}

// Nothing is checked here: a process that is not a child of the test shows up at the first wait,
// as status -1.
Result<TestProcess> TestProcess::adopt(uint64_t id) {
  auto impl = std::make_unique<Impl>();
  impl->pid = static_cast<pid_t>(id);
  return TestProcess(std::move(impl));
}

uint64_t TestProcess::id() const { return impl_ ? static_cast<uint64_t>(impl_->pid) : 0; }

std::optional<int> TestProcess::wait(std::chrono::milliseconds limit) {
  if (!impl_) return std::nullopt;
  const Clock::time_point end = Clock::now() + limit;
  while (!impl_->status) {
    int status = 0;
    // WNOHANG returns 0 while the child runs. The deadline is tested after this call, so even a
    // limit of zero asks once.
    const pid_t waited = ::waitpid(impl_->pid, &status, WNOHANG);
    if (waited == impl_->pid) {
      // Exit code 3 gives 3, while an end by SIGTERM (15) gives 143.
      impl_->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (waited < 0 && errno != EINTR) {
      impl_->status = -1;  // not a child of the test, or already waited for
    } else if (Clock::now() >= end) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return impl_->status;
}

void TestProcess::kill() {
  // Once the child has been waited for, the system may give its pid to another process, which must
  // not be hit by the signal.
  if (!impl_ || impl_->status) return;
  ::kill(impl_->pid, SIGKILL);
  // Collects the ended child, which would otherwise stay behind as a zombie.
  wait(std::chrono::hours(1));
}

#endif

TestProcess::TestProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestProcess::TestProcess(TestProcess&&) noexcept = default;
TestProcess& TestProcess::operator=(TestProcess&&) noexcept = default;
// A moved-from object has no `impl_`, and kill returns at once for it.
TestProcess::~TestProcess() { kill(); }

}  // namespace qlm::base::testing
