#include <cstdio>

// The process entry. The child modes and the desktop start are added here as
// their modules arrive.
int main() {
  std::fputs("kalvex-vivu-vevar: the desktop shell is not built yet\n", stderr);
  return 0;
}
