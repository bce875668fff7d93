#include "Profile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TriStore.h"

namespace {

// One leg A + s * D, s in [0, 1], and where it meets triangles.
struct TLeg {
  double AX, AY, DX, DY;
};

// The part of a leg inside a triangle: from SIn to SOut, leaving through side ExitSide
// at U along it (from its first corner). Valid is false when the leg misses the
// triangle or only touches one point of it.
struct TSpan {
  bool Valid = false;
  double SIn = 0, SOut = 0, ExitU = 0;
  int ExitSide = 0;
};

TSpan SpanOf(const TTriangle& T, const TLeg& L) {
  TSpan R;
  R.SIn = std::numeric_limits<double>::infinity();
  R.SOut = -R.SIn;
  for (int k = 1; k <= 3; ++k) {
    const TTriVertex* Va = T.Vertex(k);
    const TTriVertex* Vb = T.Vertex(NextCorner(k));
    // Relative to the leg's start: survey coordinates keep their precision.
    const double QX = Va->X - L.AX, QY = Va->Y - L.AY;
    const double EX = Vb->X - Va->X, EY = Vb->Y - Va->Y;
    const double Denom = L.DX * EY - L.DY * EX;
    if (Denom == 0) continue;  // parallel: its ends are crossings of the other sides
    const double S = (QX * EY - QY * EX) / Denom;
    const double U = (QX * L.DY - QY * L.DX) / Denom;
    if (!(U >= 0 && U <= 1)) continue;
    R.SIn = std::min(R.SIn, S);
    if (S > R.SOut) {
      R.SOut = S;
      R.ExitSide = k;
      R.ExitU = U;
    }
  }
  R.Valid = R.SIn < R.SOut;
  return R;
}

// Height at a plan point on the plane of T.
double PlaneZ(const TTriangle& T, double X, double Y) {
  const TPoint3D N =
      CrossProduct3D(T.Vertex(1)->AsPoint(), T.Vertex(2)->AsPoint(), T.Vertex(3)->AsPoint());
  const TTriVertex* A = T.Vertex(1);
  if (N.Z == 0) return A->Z;
  return A->Z - (N.X * (X - A->X) + N.Y * (Y - A->Y)) / N.Z;
}

// Among the triangles whose boxes meet the plan rectangle, the one the leg enters first
// at or after S and leaves after S.
const TTriangle* SearchFrom(const TTriangleMesh& Mesh, const TLeg& L, double S, double MinX,
                            double MinY, double MaxX, double MaxY, std::vector<int>& Scratch,
                            TSpan& Best) {
  Mesh.TrianglesInRect(MinX, MinY, MaxX, MaxY, Scratch);
  const TTriangle* Found = nullptr;
  for (const int P : Scratch) {
    const TTriangle* T = Mesh.Triangles().Triangle(P);
    const TSpan Sp = SpanOf(*T, L);
    if (!Sp.Valid || !(Sp.SOut > S) || Sp.SIn >= 1) continue;
    if (!Found || Sp.SIn < Best.SIn || (Sp.SIn == Best.SIn && Sp.SOut > Best.SOut)) {
      Found = T;
      Best = Sp;
    }
  }
  return Found;
}

}  // namespace

std::vector<TProfileSample> SectionProfile(const TTriangleMesh& Mesh,
                                           const std::vector<TProfilePoint>& Line) {
  std::vector<TProfileSample> Out;
  for (const TProfilePoint& P : Line)
    if (!std::isfinite(P.X) || !std::isfinite(P.Y)) return Out;
  std::vector<int> Scratch;
  double LegStart = 0;
  bool Inside = false;  // the line is on the model at the last sample
  for (size_t i = 0; i + 1 < Line.size(); ++i) {
    const TLeg L{Line[i].X, Line[i].Y, Line[i + 1].X - Line[i].X, Line[i + 1].Y - Line[i].Y};
    const double Length = std::hypot(L.DX, L.DY);
    if (Length == 0) continue;
    auto Add = [&](double S, double X, double Y, double Z) {
      const bool Same = !Out.empty() && Out.back().X == X && Out.back().Y == Y;
      if (!Same) Out.push_back({LegStart + S * Length, X, Y, Z, !Inside});
      Inside = true;
    };
    const double LoX = std::min(Line[i].X, Line[i + 1].X), HiX = std::max(Line[i].X, Line[i + 1].X);
    const double LoY = std::min(Line[i].Y, Line[i + 1].Y), HiY = std::max(Line[i].Y, Line[i + 1].Y);
    double S = 0;
    TSpan Sp;
    // Spans computed from different sides may put one crossing a rounding step apart.
    constexpr double Tol = 1e-12;
    const double Pad = std::max(HiX - LoX, HiY - LoY) * 1e-9;
    // The triangle the leg goes on in from From at (X, Y): near that point first, and only
    // when that fails (off the model) along the rest of the leg.
    auto GoOn = [&](double From, double X, double Y) {
      const TTriangle* Near =
          SearchFrom(Mesh, L, From, X - Pad, Y - Pad, X + Pad, Y + Pad, Scratch, Sp);
      if (Near && Sp.SIn <= From + Tol) return Near;
      const double X2 = Line[i + 1].X, Y2 = Line[i + 1].Y;
      return SearchFrom(Mesh, L, From, std::min(X, X2), std::min(Y, Y2), std::max(X, X2),
                        std::max(Y, Y2), Scratch, Sp);
    };
    const TTriangle* T = GoOn(0, L.AX, L.AY);
    while (T) {
      if (Sp.SIn > S + Tol) Inside = false;  // a stretch off the model before this one
      if (!Inside) {
        const double SIn = std::max(Sp.SIn, 0.0);
        const double X = L.AX + SIn * L.DX, Y = L.AY + SIn * L.DY;
        Add(SIn, X, Y, PlaneZ(*T, X, Y));
      }
      if (Sp.SOut >= 1) {
        const double X = Line[i + 1].X, Y = Line[i + 1].Y;
        Add(1, X, Y, PlaneZ(*T, X, Y));
        break;
      }
      // The crossing of the exit side, interpolated along that side: the height there
      // is the same whichever triangle it is seen from.
      const TTriVertex* Va = T->Vertex(Sp.ExitSide);
      const TTriVertex* Vb = T->Vertex(NextCorner(Sp.ExitSide));
      const double U = Sp.ExitU;
      const double X = U == 1 ? Vb->X : Va->X + U * (Vb->X - Va->X);
      const double Y = U == 1 ? Vb->Y : Va->Y + U * (Vb->Y - Va->Y);
      const double Z = U == 1 ? Vb->Z : Va->Z + U * (Vb->Z - Va->Z);
      Add(Sp.SOut, X, Y, Z);
      S = Sp.SOut;
      const TTriangle* N = T->Neighbour(Sp.ExitSide);
      TSpan NSp;
      if (N && U > 0 && U < 1 && (NSp = SpanOf(*N, L)).Valid && NSp.SOut > S) {
        T = N;
        Sp = NSp;
        Sp.SIn = std::min(Sp.SIn, S);
        continue;
      }
      // Through a corner, along a side, or off the model.
      T = GoOn(S + Tol, X, Y);
    }
    if (!T) Inside = false;
    LegStart += Length;
  }
  return Out;
}
