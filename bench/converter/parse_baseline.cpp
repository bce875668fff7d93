// Baseline for the converter benchmark: reads a coordinates file once and parses every
// number with the converter's own number parser, doing nothing else.
#include <chrono>
#include <cstdio>
#include <vector>

#include "CoordReader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: parse_baseline FILE\n");
    return 2;
  }
  std::FILE* F = std::fopen(argv[1], "rb");
  if (!F) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char> Buf(1 << 20);
  std::vector<char> Carry;
  double Sum = 0;
  long long Numbers = 0, Bad = 0;
  for (;;) {
    const size_t n = std::fread(Buf.data(), 1, Buf.size(), F);
    Carry.insert(Carry.end(), Buf.data(), Buf.data() + n);
    const char* p = Carry.data();
    const char* End = p + Carry.size();
    const char* Kept = p;
    for (;;) {
      while (p != End && static_cast<unsigned char>(*p) <= 32) ++p;
      const char* Start = p;
      while (p != End && static_cast<unsigned char>(*p) > 32) ++p;
      if (p == End && n != 0) {
        Kept = Start;  // the token may continue in the next block
        break;
      }
      if (Start == p) {
        Kept = p;
        break;
      }
      double V;
      if (ParseDecimal(Start, p, V))
        Sum += V, ++Numbers;
      else
        ++Bad;
      Kept = p;
    }
    Carry.erase(Carry.begin(), Carry.begin() + (Kept - Carry.data()));
    if (n == 0) break;
  }
  std::fclose(F);
  std::printf("%lld numbers, %lld bad, sum %.3f\n", Numbers, Bad, Sum);
  return 0;
}
