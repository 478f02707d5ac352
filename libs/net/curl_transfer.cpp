/*
 * Drives one easy handle through a multi handle, so that another thread can interrupt the wait.
 * perform_transfer adds the easy handle, alternates between performing and polling until the
 * transfer is done or stopped, then removes it, leaving the pair ready for the next transfer.
 */
#include "net/curl_transfer.hpp"

#include "base/thread.hpp"

namespace qlm::net {

CurlTransferHandle CurlTransferHandle::create() {
  CurlTransferHandle handle{curl_easy_init(), curl_multi_init()};
  if (handle.multi) curl_multi_setopt(handle.multi, CURLMOPT_MAXCONNECTS, 1L);
  return handle;
}

// Clears the pointers so that a second call on this object does nothing; copies of the handle
// still hold the old ones.
void CurlTransferHandle::destroy() {
  if (multi) curl_multi_cleanup(multi);
  if (easy) curl_easy_cleanup(easy);
  easy = nullptr;
  multi = nullptr;
}

CURLcode perform_transfer(CurlTransferHandle handle, base::StopSignal* stop) {
  CURLM* multi = handle.multi;
  if (stop && !stop->set_waker([multi] { curl_multi_wakeup(multi); })) return CURLE_ABORTED_BY_CALLBACK;
  CURLcode outcome = CURLE_FAILED_INIT;
  if (curl_multi_add_handle(multi, handle.easy) == CURLM_OK) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      int left = 0;
      bool done = false;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle.easy) {
          outcome = message->data.result;
          done = true;
        }
      }
      if (done || running == 0) break;
      // A wake-up that came before the wait makes the wait return at once.
      if (stop && stop->requested()) {
        // Checked after completion, so a transfer that has already finished keeps its own result
        // even when a stop was requested.
        outcome = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(multi, handle.easy);
  }
  // The waker holds `multi`, which the caller may destroy after this returns.
  if (stop) stop->clear_waker();
  return outcome;
}

}  // namespace qlm::net
