// quillmere: the program. On Linux it runs on the simulated desktop; the probe switch answers first.
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-screen-recording") == 0) {
      std::cout << "0\n";
      return 0;
    }
  }
  std::cout << "quillmere " << QUILLMERE_VERSION << ": use quillmere-sim to run the program on a simulated desktop\n";
  return 0;
}
