#include "ProfileText.h"

#include <cmath>

#include "NumberText.h"

namespace {
// A computed value, so no sign on a zero.
void Append(std::string& S, double V) {
  char Buf[NumberTextRoom];
  S.append(Buf, PutNumber(Buf, Buf + sizeof Buf, V == 0 ? 0.0 : V));
}
}  // namespace

std::string ProfileCsv(const std::vector<TProfileSample>& Samples) {
  std::string S = "distance,easting,northing,elevation\n";
  for (size_t i = 0; i < Samples.size(); ++i) {
    const TProfileSample& P = Samples[i];
    if (P.StartsPiece && i > 0) S += '\n';
    Append(S, P.Distance);
    S += ',';
    Append(S, P.X);
    S += ',';
    Append(S, P.Y);
    S += ',';
    Append(S, P.Z);
    S += '\n';
  }
  return S;
}

std::vector<double> RoundTicks(double Min, double Max, int Wanted) {
  std::vector<double> T;
  const double Span = Max - Min;
  if (!(Span > 0) || !std::isfinite(Span) || Wanted < 1) return T;
  const double Raw = Span / Wanted;
  const double P = std::pow(10.0, std::floor(std::log10(Raw)));
  const double Step = Raw <= P ? P : Raw <= 2 * P ? 2 * P : Raw <= 5 * P ? 5 * P : 10 * P;
  const double First = std::ceil(Min / Step), Last = std::floor(Max / Step);
  // Whole multiples of the step, each computed on its own so no error builds up.
  for (double k = First; k <= Last && T.size() < 1000; ++k)
    T.push_back(k * Step == 0 ? 0 : k * Step);
  return T;
}
