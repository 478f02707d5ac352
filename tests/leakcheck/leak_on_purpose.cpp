// Leaks one block from the project's own code on purpose. Its test passes only when the leak
// check at exit reports the block, so the suite shows that its leak-check settings (options and
// suppressions) still catch a leak of ours.
#include <cstring>
#include <thread>

namespace {

constexpr std::size_t kLeakedBytes = 48;

// Not inlined, so the report's stack names it; the compiler may not drop the unused block.
[[gnu::noinline]] void leak_a_block() {
  char* block = new char[kLeakedBytes];
  std::memset(block, 0x5a, kLeakedBytes);
  asm volatile("" : : "g"(block) : "memory");
}

}  // namespace

int main() {
  // On a thread that has ended, no stale copy of the pointer in a stack that the check scans
  // can make the block look reachable.
  std::thread(leak_a_block).join();
  return 0;
}
