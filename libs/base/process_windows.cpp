/*
 * Starts a child process on Windows with its standard input and output tied to pipes, and hands
 * the parent's pipe ends out as PipeEnd objects. ChildProcess::start makes both pipes, launches
 * the program with the child ends, closes its own copies of those and keeps the parent ends until
 * take_stdin and take_stdout give them away. Reads and writes share one overlapped transfer
 * routine, which waits for the transfer or for a stop, whichever comes first. A stop is final:
 * later transfers on that end fail at once. The exit code is polled without blocking and
 * remembered as text.
 */
#include "base/process.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/wide_text.hpp"

namespace qlm::base {

namespace {

// Accepts both markers of "no handle", since CreateFileW reports failure with INVALID_HANDLE_VALUE
// and not with null. The handle is nulled afterwards, so a second call on it does nothing.
void close_quietly(HANDLE& handle) {
  if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

// The parent's end is an overlapped named pipe, so that a stop can interrupt a blocked transfer.
struct PipeEnd::Impl {
  HANDLE handle = nullptr;
  // One event serves every transfer of this end, so only one transfer may run at a time. Both
  // events are manual-reset: this one is reset before each transfer, while stop_event stays set
  // once signalled.
  HANDLE io_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> stopped{false};

  ~Impl() {
    close_quietly(handle);
    close_quietly(io_done);
    close_quietly(stop_event);
  }

  // Runs one overlapped transfer to its end; the byte count, or -1 (error, stop), or 0 when the
  // other side has closed the pipe.
  template <class Start>
  int64_t transfer(Start start) {
    if (!handle || stopped.load() || !io_done || !stop_event) return -1;
    OVERLAPPED overlapped{};
    overlapped.hEvent = io_done;
    ResetEvent(io_done);
    DWORD moved = 0;
    if (!start(&overlapped)) {
      // A broken pipe means that the other side has closed it, which is reported as an end and not
      // as an error. ERROR_IO_PENDING is the normal case of a transfer still under way.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return 0;
      if (error != ERROR_IO_PENDING) return -1;
      HANDLE waits[2] = {io_done, stop_event};
      // If both events are set, the lower index wins, so a transfer that finished just before the
      // stop still counts.
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(handle, &overlapped);
        // The cancelled transfer may still use `overlapped` and the caller's buffer until it has
        // really ended, so this waits (TRUE) before the stack frame goes away.
        GetOverlappedResult(handle, &overlapped, &moved, TRUE);
        return -1;
      }
    }
    if (!GetOverlappedResult(handle, &overlapped, &moved, FALSE)) {
      const DWORD error = GetLastError();
      return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? 0 : -1;
    }
    return static_cast<int64_t>(moved);
  }
};

namespace {

// A pipe whose parent end is overlapped and not inheritable, and whose child end is inheritable.
// `parent_reads` tells the direction.
bool make_pipe(bool parent_reads, HANDLE& parent_end, HANDLE& child_end, DWORD& error) {
  static std::atomic<uint32_t> serial{0};
  // The process id separates running processes and the serial number separates pipes within one.
  // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if the name exists all the same.
  const std::wstring name =
      wide_text(fmt::format("\\\\.\\pipe\\qlm-{}-{}-{}", GetCurrentProcessId(), serial++, GetTickCount64()));
  parent_end =
      CreateNamedPipeW(name.c_str(),
                       (parent_reads ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED |
                           FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 65536, 65536, 0, nullptr);
  if (parent_end == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    parent_end = nullptr;
    return false;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Opening the name connects the two ends at once. The child's end is opened without
  // FILE_FLAG_OVERLAPPED, because programs expect ordinary blocking standard streams.
  child_end = CreateFileW(name.c_str(), parent_reads ? GENERIC_WRITE : GENERIC_READ, 0, &inherit,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (child_end == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    child_end = nullptr;
    close_quietly(parent_end);
    return false;
  }
  return true;
}

// Takes ownership of the handle even on failure: if an event is missing, `impl` closes the handle
// on return.
std::optional<PipeEnd> make_pipe_end(HANDLE handle) {
  auto impl = std::make_unique<PipeEnd::Impl>();
  impl->handle = handle;
  if (!impl->io_done || !impl->stop_event) return std::nullopt;
  return PipeEnd(std::move(impl));
}

}  // namespace

PipeEnd::PipeEnd(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PipeEnd::PipeEnd(PipeEnd&&) noexcept = default;
PipeEnd& PipeEnd::operator=(PipeEnd&&) noexcept = default;
PipeEnd::~PipeEnd() = default;

int64_t PipeEnd::read(char* buffer, size_t size) {
  if (!impl_) return -1;
  // A DWORD can't hold every size_t, so one read asks for at most 1 GiB; a 3 GiB buffer is then
  // filled only in part, as with any short read.
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  return impl_->transfer(
      [&](OVERLAPPED* o) { return ReadFile(impl_->handle, buffer, wanted, nullptr, o) != 0; });
}

bool PipeEnd::write_all(std::string_view bytes) {
  if (!impl_) return false;
  // Each round drops what was written and goes on with the rest, so 2.5 GiB takes at least three
  // rounds. Empty input succeeds without touching the pipe.
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    const int64_t put = impl_->transfer(
        [&](OVERLAPPED* o) { return WriteFile(impl_->handle, bytes.data(), wanted, nullptr, o) != 0; });
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

void PipeEnd::close() {
  if (impl_) close_quietly(impl_->handle);
}

void PipeEnd::stop() {
  if (!impl_) return;
  // The flag is for transfers that have yet to start, the event for one that is already waiting.
  impl_->stopped.store(true);
  if (impl_->stop_event) SetEvent(impl_->stop_event);
}

struct ChildProcess::Impl {
  PROCESS_INFORMATION info{};
  std::optional<PipeEnd> in;
  std::optional<PipeEnd> out;
  std::optional<std::string> ended;

  ~Impl() {
    close_quietly(info.hProcess);
    close_quietly(info.hThread);
  }
};

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         const std::vector<std::string>& args) {
  HANDLE parent_in = nullptr, child_in = nullptr, parent_out = nullptr, child_out = nullptr,
         child_err = nullptr;
  // Can run at any stage of start, because handles not yet made, already closed or given away are
  // null.
  const auto close_all = [&] {
    for (HANDLE* h : {&parent_in, &child_in, &parent_out, &child_out, &child_err}) close_quietly(*h);
  };
  DWORD error = 0;
  if (!make_pipe(false, parent_in, child_in, error) || !make_pipe(true, parent_out, child_out, error)) {
    close_all();
    return Error{system_error_text(error)};
  }
  const HANDLE own_err = GetStdHandle(STD_ERROR_HANDLE);
  // The child gets an inheritable copy, which leaves the inherit flag of the parent's own handle
  // alone. Without a standard error stream the child starts with none.
  if (own_err && own_err != INVALID_HANDLE_VALUE &&
      !DuplicateHandle(GetCurrentProcess(), own_err, GetCurrentProcess(), &child_err, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    child_err = nullptr;
  }

  // Only the child's three standard handles are inherited, whatever else is inheritable.
  HANDLE inherited[3] = {child_in, child_out, child_err};
  // A null handle may not be in the list, so the third entry counts only when it exists.
  const DWORD inherited_count = child_err ? 3 : 2;
  SIZE_T list_size = 0;
  // This first call is expected to fail; it only reports the size that the list needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_bytes(list_size);
  // The list keeps a pointer to `inherited`, so that array has to live until the list is deleted.
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size) ||
      !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 inherited_count * sizeof(HANDLE), nullptr, nullptr)) {
    error = GetLastError();
    close_all();
    return Error{system_error_text(error)};
  }

  STARTUPINFOEXW startup{};
  // The size of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires.
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_in;
  startup.StartupInfo.hStdOutput = child_out;
  startup.StartupInfo.hStdError = child_err;
  startup.lpAttributeList = list;

  const std::wstring program_path = program.wstring();
  // Not const, because CreateProcessW may write into the command line it is given.
  std::wstring command_line = wide_text(windows_command_line(utf8_text(program_path), args));
  auto impl = std::make_unique<Impl>();
  const BOOL created =
      CreateProcessW(program_path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &impl->info);
  // Saved before the cleanup calls below can overwrite the last error.
  error = created ? 0 : GetLastError();
  DeleteProcThreadAttributeList(list);
  // The parent must not keep these copies: while it held the write end of the child's output, a
  // read would never see the pipe close after the child ended.
  close_quietly(child_in);
  close_quietly(child_out);
  close_quietly(child_err);
  if (!created) {
    impl->info = {};
    close_all();
    return Error{system_error_text(error)};
  }
  impl->in = make_pipe_end(std::exchange(parent_in, nullptr));
  impl->out = make_pipe_end(std::exchange(parent_out, nullptr));
  return ChildProcess(std::move(impl));
}

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

uint64_t ChildProcess::id() const { return impl_ ? impl_->info.dwProcessId : 0; }

std::optional<PipeEnd> ChildProcess::take_stdin() {
  return impl_ ? std::exchange(impl_->in, std::nullopt) : std::nullopt;
}

std::optional<PipeEnd> ChildProcess::take_stdout() {
  return impl_ ? std::exchange(impl_->out, std::nullopt) : std::nullopt;
}

std::optional<std::string> ChildProcess::exit_text() {
  if (!impl_) return std::nullopt;
  if (impl_->ended) return impl_->ended;
  // A zero timeout only asks whether the process has ended; none therefore means "still running"
  // or "could not be asked".
  if (WaitForSingleObject(impl_->info.hProcess, 0) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(impl_->info.hProcess, &code)) return std::nullopt;
  impl_->ended = exit_code_text(code);
  return impl_->ended;
}

void ChildProcess::terminate() {
  if (impl_ && !impl_->ended) TerminateProcess(impl_->info.hProcess, 1);
}

void ChildProcess::allow_foreground() {
  if (impl_) AllowSetForegroundWindow(impl_->info.dwProcessId);
}

}  // namespace qlm::base
