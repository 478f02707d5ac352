// The Windows program as a player meets it, run under Wine and looked at through Windows' own
// window functions: its window's frame inside the desktop on a small screen and at 150% scaling,
// a message box for a start without assets, a minimised window that draws a few frames a second,
// and the log that names the version first.
#include "base/paths.hpp"
#include "base/testing/test_process.hpp"
#include "release/version.hpp"
#include "support/client_run.hpp"
#include "testpeer/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qlm::base::testing::TestProcess;
using testing::HasSubstr;

// The client asks nothing of the network but this refused loopback port.
const std::vector<std::string> kQuietArgs{"--no-update", "--account", "http://127.0.0.1:1"};

struct TopWindow {
  HWND handle = nullptr;
  DWORD process = 0;
  std::wstring title;
  std::wstring type;     // the window class
  RECT frame{};          // the outer rectangle, title bar and borders included
  bool visible = false;  // shown (WS_VISIBLE), whether or not its desktop is
};

BOOL CALLBACK collect_window(HWND handle, LPARAM into) {
  TopWindow window;
  window.handle = handle;
  GetWindowThreadProcessId(handle, &window.process);
  wchar_t text[512] = {};
  GetWindowTextW(handle, text, 512);
  window.title = text;
  GetClassNameW(handle, text, 512);
  window.type = text;
  GetWindowRect(handle, &window.frame);
  // Its own style: IsWindowVisible looks at the parents too, and another desktop's is not shown here.
  window.visible = (GetWindowLongW(handle, GWL_STYLE) & WS_VISIBLE) != 0;
  reinterpret_cast<std::vector<TopWindow>*>(into)->push_back(std::move(window));
  return TRUE;
}

// The top-level windows of `desktop` (none: the test's own).
std::vector<TopWindow> top_windows(HDESK desktop = nullptr) {
  std::vector<TopWindow> windows;
  if (desktop) {
    EnumDesktopWindows(desktop, collect_window, reinterpret_cast<LPARAM>(&windows));
  } else {
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
  }
  return windows;
}

// Asks again every 200 ms until `found` gives a window or `limit` has passed.
std::optional<TopWindow> wait_for_window(const std::function<std::optional<TopWindow>()>& found,
                                         std::chrono::seconds limit = 90s) {
  for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (auto window = found()) return window;
    std::this_thread::sleep_for(200ms);
  }
  return std::nullopt;
}

bool is_game_window(const TopWindow& window) {
  return window.visible && window.title.rfind(L"Zarnhollow", 0) == 0 && window.type == L"SDL_app";
}

std::optional<TopWindow> game_window_of(DWORD process) {
  for (const TopWindow& window : top_windows())
    if (window.process == process && is_game_window(window)) return window;
  return std::nullopt;
}

std::string rect_text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// The fps figure of a title "Zarnhollow - 60 fps, …", or none before the first measurement.
std::optional<int> title_fps(const std::wstring& title) {
  const size_t at = title.find(L" fps");
  if (at == std::wstring::npos) return std::nullopt;
  size_t start = at;
  while (start > 0 && iswdigit(title[start - 1])) --start;
  if (start == at) return std::nullopt;
  return std::stoi(title.substr(start, at - start));
}

// Sets the system's scaling for the programs started while it lives (Wine reads it at a
// process's start), and puts the old value back.
class ScopedLogPixels {
 public:
  explicit ScopedLogPixels(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key_, nullptr);
    DWORD size = sizeof old_;
    had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
           ERROR_SUCCESS;
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  }
  ~ScopedLogPixels() {
    if (had_) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
    RegCloseKey(key_);
  }
  ScopedLogPixels(const ScopedLogPixels&) = delete;
  ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
};

class WindowsClient : public testing::Test {
 protected:
  // Runs the client in a virtual desktop of its own, `width` by `height` (with Wine's task bar),
  // and checks that its window's frame is inside it and clear of the task bar, then closes it.
  void expect_window_fits(const std::string& desktop_name, int width, int height,
                          const std::function<void()>& after_start = {}) {
    std::vector<std::string> args{
        "/desktop=" + desktop_name + "," + std::to_string(width) + "x" + std::to_string(height),
        QLM_CLIENT_PATH};
    args.insert(args.end(), kQuietArgs.begin(), kQuietArgs.end());
    qlm::base::testing::TestProcessOptions options{folder.path(),
                                                   {},
                                                   folder / "stdout",
                                                   folder / "stderr",
                                                   false,
                                                   {"APPDATA=" + qlm::base::path_to_text(folder / "appdata"),
                                                    "SDL_AUDIODRIVER=dummy", "QLM_LOG_STYLE=never"}};
    auto desktop_shell = TestProcess::start("C:\\windows\\explorer.exe", args, options);
    ASSERT_TRUE(desktop_shell) << desktop_shell.error().text;
    const std::wstring wide_name(desktop_name.begin(), desktop_name.end());
    HDESK desktop = nullptr;
    std::vector<TopWindow> seen;
    const auto window = wait_for_window(
        [&]() -> std::optional<TopWindow> {
          if (!desktop)
            desktop = OpenDesktopW(wide_name.c_str(), 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE);
          if (!desktop) return std::nullopt;
          seen = top_windows(desktop);
          for (const TopWindow& w : seen)
            if (is_game_window(w) && w.title.find(L" fps") != std::wstring::npos) return w;
          return std::nullopt;
        },
        40s);
    if (after_start) after_start();
    std::string listed;
    for (const TopWindow& w : seen)
      listed += " [" + std::string(w.title.begin(), w.title.end()) + " / " +
                std::string(w.type.begin(), w.type.end()) + (w.visible ? "" : " hidden") + "]";
    ASSERT_TRUE(window) << "no game window in the desktop " << desktop_name
                        << (desktop ? "" : " (not opened)") << ":" << listed;
    const RECT& frame = window->frame;
    std::printf("%s: the window's frame %s\n", desktop_name.c_str(), rect_text(frame).c_str());
    EXPECT_GE(frame.left, 0) << rect_text(frame);
    EXPECT_GE(frame.top, 0) << "the title bar is above the screen: " << rect_text(frame);
    EXPECT_LE(frame.right, width) << rect_text(frame);
    EXPECT_LE(frame.bottom, height) << rect_text(frame);
    for (const TopWindow& w : seen) {
      if (w.type != L"Shell_TrayWnd" || !w.visible) continue;
      // The task bar along the bottom edge: the frame ends above it.
      std::printf("%s: the task bar %s\n", desktop_name.c_str(), rect_text(w.frame).c_str());
      EXPECT_LE(frame.bottom, w.frame.top)
          << "over the task bar " << rect_text(w.frame) << ": " << rect_text(frame);
    }
    auto client = TestProcess::adopt(window->process);
    ASSERT_TRUE(client) << client.error().text;
    PostMessageW(window->handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(client->wait(60s), 0) << qlm::testing::read_file(folder / "stderr");
    if (desktop) CloseDesktop(desktop);
  }

  qlm::testpeer::TempFolder folder;
};

// A 1366 by 768 laptop screen: the default 1280 by 800 would reach below it.
TEST_F(WindowsClient, OnA1366By768DesktopTheWindowsFrameIsInsideIt) {
  expect_window_fits("zarnhollow-1366", 1366, 768);
}

// At 150% on 1920 by 1080, the default size in points is 1920 by 1200 pixels.
TEST_F(WindowsClient, At150PercentScalingTheWindowsFrameIsInsideTheDesktop) {
  std::optional<ScopedLogPixels> scaled(std::in_place, 144);
  // The scaling goes back as soon as the client has started, as other tests may start programs.
  expect_window_fits("zarnhollow-150", 1920, 1080, [&] { scaled.reset(); });
}

// Started from Explorer (no standard error) without its assets folder: a message box says so, and
// the run ends with status 1 once it is closed.
TEST_F(WindowsClient, AStartWithoutAssetsShowsAMessageBoxAndEndsWithStatus1) {
  const fs::path program(QLM_CLIENT_PATH);
  const fs::path alone = folder / "unzipped-without-assets";
  fs::create_directories(alone);
  for (const fs::directory_entry& entry : fs::directory_iterator(program.parent_path())) {
    const std::string extension = entry.path().extension().string();
    if (entry.path() == program || extension == ".dll")
      fs::copy_file(entry.path(), alone / entry.path().filename());
  }
  qlm::testing::ClientRun client(alone / program.filename(), kQuietArgs, "", alone, {},
                                 /*with_stderr=*/false);
  const DWORD process = static_cast<DWORD>(client.id());
  const auto box = wait_for_window([&]() -> std::optional<TopWindow> {
    for (const TopWindow& w : top_windows())
      if (w.process == process && w.visible && w.title == L"Zarnhollow can't start") return w;
    return std::nullopt;
  });
  ASSERT_TRUE(box) << "no message box";
  PostMessageW(box->handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(client.wait(60s), 1);
  const std::string log = qlm::testing::read_file(client.app_data() / "Quillmoor-pc" / "log.txt");
  EXPECT_THAT(log, HasSubstr("startup failed: no assets found")) << log;
}

// A minimised window goes on with the game at a few frames a second; the log names the version in
// its first line and the end in its last.
TEST_F(WindowsClient, AMinimisedWindowDrawsAFewFramesASecond) {
  qlm::testing::ClientRun client(QLM_CLIENT_PATH, kQuietArgs, "", {}, {"QLM_LOG_STYLE=never"});
  const DWORD process = static_cast<DWORD>(client.id());
  const auto window = wait_for_window([&]() -> std::optional<TopWindow> {
    auto found = game_window_of(process);
    return found && title_fps(found->title) ? found : std::nullopt;
  });
  ASSERT_TRUE(window) << client.err();
  ShowWindow(window->handle, SW_MINIMIZE);
  std::this_thread::sleep_for(1500ms);  // the title's next figures count only minimised frames
  const auto minimised_fps = [&]() -> std::optional<int> {
    wchar_t title[512] = {};
    GetWindowTextW(window->handle, title, 512);
    return title_fps(title);
  };
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(700ms);
    const auto fps = minimised_fps();
    ASSERT_TRUE(fps);
    std::printf("minimised: %d fps\n", *fps);
    EXPECT_LT(*fps, 15) << "a minimised window's frame rate";
  }
  PostMessageW(window->handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(client.wait(60s), 0);

  const std::string log = client.err();
  const std::string first_line = log.substr(0, log.find('\n'));
  EXPECT_THAT(first_line,
              HasSubstr("Zarnhollow " + std::string(qlm::release::client_version()) + " (build "));
  EXPECT_THAT(first_line, HasSubstr(" on Windows "));
  EXPECT_THAT(log, HasSubstr("GPU: "));
  EXPECT_THAT(log, HasSubstr("exiting with status 0"));
}

}  // namespace
