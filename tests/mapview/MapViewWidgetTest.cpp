// The Qt side: pixels of the QPainter surface, the widget's wiring (scroll bars, real
// mouse events, rubber band, cursor) and printing to a PDF file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "MapView.h"
#include "PainterSurface.h"

namespace {
bool IsDark(QRgb C) { return qGray(C) < 128; }

int CountDark(const QImage& Image, QRect R = {}) {
  if (R.isNull()) R = Image.rect();
  R &= Image.rect();
  int N = 0;
  for (int Y = R.top(); Y <= R.bottom(); ++Y)
    for (int X = R.left(); X <= R.right(); ++X) N += IsDark(Image.pixel(X, Y));
  return N;
}

QImage WhiteImage(int W = 100, int H = 100) {
  QImage I(W, H, QImage::Format_RGB32);
  I.fill(Qt::white);
  return I;
}

// A shown map view whose client area (the viewport) is exactly CW x CH.
void ShowWithClient(TMapView& View, int CW, int CH) {
  View.resize(CW + 40, CH + 40);
  View.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
  View.resize(View.width() - View.viewport()->width() + CW,
              View.height() - View.viewport()->height() + CH);
  QCoreApplication::processEvents();
  ASSERT_EQ(View.viewport()->size(), QSize(CW, CH));
  ASSERT_EQ(View.ClientWidth(), CW);
  View.SetView(true, View.TotalLeft(), View.TotalBottom(), 1);
  View.ClearHistory();
}
}  // namespace

TEST(PainterSurface, LineToLeavesOutTheEndPixelInEveryDirection) {
  for (int DX = -12; DX <= 12; ++DX)
    for (int DY = -12; DY <= 12; ++DY) {
      QImage Image = WhiteImage();
      {
        QPainter P(&Image);
        TPainterSurface S(P, 96, 96);
        S.MoveTo(50, 50);
        S.LineTo(50 + DX, 50 + DY);
      }
      const int N = std::max(std::abs(DX), std::abs(DY));
      EXPECT_EQ(CountDark(Image), N) << DX << "," << DY;
      if (N == 0) continue;
      EXPECT_TRUE(IsDark(Image.pixel(50, 50))) << DX << "," << DY;
      EXPECT_FALSE(IsDark(Image.pixel(50 + DX, 50 + DY))) << DX << "," << DY;
    }
}

// The lines written straight into the image set exactly the pixels the painter sets:
// every step within reach and beyond, at the borders and off the image, in several
// colours with exclusive-or, dotted and wide lines in between.
TEST(PainterSurface, DirectPixelsAreThePaintersPixels) {
  std::mt19937 Rng(11);
  std::uniform_int_distribution<int> Pos(-30, 150), Step(-40, 40), Pick(0, 19);
  struct TLine {
    int X0, Y0, X1, Y1, Kind;
  };
  std::vector<TLine> Lines;
  for (int DX = -20; DX <= 20; ++DX)
    for (int DY = -20; DY <= 20; ++DY) Lines.push_back({60, 50, 60 + DX, 50 + DY, 0});
  for (int i = 0; i < 20000; ++i) {
    const int X = Pos(Rng), Y = Pos(Rng);
    Lines.push_back(
        {X, Y, X + Step(Rng) / (1 + Pick(Rng)), Y + Step(Rng) / (1 + Pick(Rng)), Pick(Rng)});
  }
  // Ends at the far edges of the device range.
  Lines.push_back({5, 5, 2147483647, -2147483647 - 1, 0});
  Lines.push_back({2147483647, 5, -2147483647 - 1, 5, 1});
  auto Draw = [&](bool Direct, QImage::Format Format) {
    QImage Image(120, 110, Format);
    Image.fill(Qt::white);
    QPainter P(&Image);
    {
      TPainterSurface S(P, 96, 96);
      S.SetDirectPixels(Direct);
      EXPECT_EQ(S.DirectPixels(), Direct);
      const TColor Colours[] = {clGreen, clBlue, clRed, clBlack};
      for (const TLine& L : Lines) {
        S.SetPenColor(Colours[L.Kind % 4]);
        S.SetPenMode(L.Kind == 17 ? TPenMode::pmXor : TPenMode::pmCopy);
        S.SetPenStyle(L.Kind == 18 ? TPenStyle::psDot : TPenStyle::psSolid);
        S.SetPenWidth(L.Kind == 19 ? 3 : 1);
        S.MoveTo(L.X0, L.Y0);
        S.LineTo(L.X1, L.Y1);
      }
    }
    P.end();
    return Image;
  };
  for (QImage::Format Format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    const QImage Reference = Draw(false, Format), Direct = Draw(true, Format);
    ASSERT_EQ(Reference.size(), Direct.size());
    int Differ = 0;
    for (int Y = 0; Y < Reference.height(); ++Y)
      for (int X = 0; X < Reference.width(); ++X)
        Differ += Reference.pixel(X, Y) != Direct.pixel(X, Y);
    EXPECT_EQ(Differ, 0) << Format;
    EXPECT_GT(CountDark(Reference), 1000);
  }
}

// Lines longer than the learnt patterns are stepped out directly: every direction at
// several lengths (steep, shallow, the diagonals, ties and near-ties), and random lines
// across the picture, some reaching past its border. Drawn a few at a time in changing
// colours and compared whole, so that one line's stray pixel is not hidden by another.
TEST(PainterSurface, LongDirectLinesAreThePaintersPixels) {
  struct TLine {
    int X0, Y0, X1, Y1;
  };
  std::vector<TLine> Lines;
  const int W = 331, H = 257, CX = 160, CY = 121;
  for (const int R : {17, 40, 119})
    for (int k = -R; k < R; ++k)
      for (const TLine& L : {TLine{CX, CY, CX + k, CY - R}, TLine{CX, CY, CX + R, CY + k},
                             TLine{CX, CY, CX - k, CY + R}, TLine{CX, CY, CX - R, CY - k}})
        Lines.push_back(L);
  std::mt19937 Rng(23);
  std::uniform_int_distribution<int> X(-12, W + 12), Y(-12, H + 12);
  for (int i = 0; i < 3000; ++i) Lines.push_back({X(Rng), Y(Rng), X(Rng), Y(Rng)});
  const TColor Colours[] = {clGreen, clBlue, clRed, clBlack, clSilver};
  auto Draw = [&](bool Direct, size_t First, size_t Stop) {
    QImage Image = WhiteImage(W, H);
    QPainter P(&Image);
    {
      TPainterSurface S(P, 96, 96);
      S.SetDirectPixels(Direct);
      for (size_t i = First; i < Stop; ++i) {
        S.SetPenColor(Colours[i % 5]);
        S.MoveTo(Lines[i].X0, Lines[i].Y0);
        S.LineTo(Lines[i].X1, Lines[i].Y1);
      }
    }
    P.end();
    return Image;
  };
  int Differ = 0;
  for (size_t First = 0; First < Lines.size(); First += 5) {
    const size_t Stop = std::min(Lines.size(), First + 5);
    if (Draw(false, First, Stop) != Draw(true, First, Stop)) {
      ++Differ;
      ADD_FAILURE() << "lines " << First << " to " << Stop - 1 << ", first from ("
                    << Lines[First].X0 << ", " << Lines[First].Y0 << ") to (" << Lines[First].X1
                    << ", " << Lines[First].Y1 << ")";
      if (Differ == 5) break;
    }
  }
}

// Forks of one surface draw on four threads at once into one picture, every line
// drawn by two of them and crossing the others' lines: the picture is the painter's,
// and the sanitizer build sees no race (each pixel is stored as an atomic).
TEST(PainterSurface, ForksDrawingAtOnceGiveThePaintersPicture) {
  struct TLine {
    int X0, Y0, X1, Y1;
  };
  std::mt19937 Rng(5);
  std::uniform_int_distribution<int> X(-10, 210), Y(-10, 160), Step(-30, 30);
  std::vector<TLine> Lines;
  for (int i = 0; i < 4000; ++i) {
    const int X0 = X(Rng), Y0 = Y(Rng);
    if (i % 2)
      Lines.push_back({X0, Y0, X0 + Step(Rng), Y0 + Step(Rng)});
    else
      Lines.push_back({X0, Y0, X(Rng), Y(Rng)});
  }
  QImage Reference = WhiteImage(200, 150), Forked = WhiteImage(200, 150);
  {
    QPainter P(&Reference);
    TPainterSurface S(P, 96, 96);
    S.SetDirectPixels(false);
    S.SetPenColor(clGreen);
    for (const TLine& L : Lines) {
      S.MoveTo(L.X0, L.Y0);
      S.LineTo(L.X1, L.Y1);
    }
  }
  {
    QPainter P(&Forked);
    TPainterSurface S(P, 96, 96);
    S.SetPenColor(clGreen);
    constexpr int Threads = 4;
    std::vector<std::unique_ptr<TDrawSurface>> Forks;
    for (int t = 0; t < Threads; ++t) Forks.push_back(S.Fork());
    ASSERT_NE(Forks.back(), nullptr);
    std::vector<std::thread> Drawing;
    for (int t = 0; t < Threads; ++t)
      Drawing.emplace_back([&, t] {
        // Lines t and t + 1 (mod 4) of every four: each line by two threads.
        for (size_t i = 0; i < Lines.size(); ++i)
          if (int(i % Threads) == t || int((i + 1) % Threads) == t) {
            Forks[t]->MoveTo(Lines[i].X0, Lines[i].Y0);
            Forks[t]->LineTo(Lines[i].X1, Lines[i].Y1);
          }
      });
    for (std::thread& T : Drawing) T.join();
    for (auto& F : Forks) S.Join(*F);
  }
  EXPECT_FALSE(Reference == WhiteImage(200, 150));
  EXPECT_TRUE(Forked == Reference);
}

// Long lines are stepped out as the painter of one Qt version steps them. The stepping
// is checked against the painter before any line is written directly; a stepping that
// differs anywhere (a stray pixel in one octant, or lines stepped from the wrong end)
// sends every line to the painter, and the check of the true stepping allows them again.
TEST(PainterSurface, DirectPixelsOffWhenTheSteppingDiffersFromThePainters) {
  // Two wrong ways, then the true one (null: the surfaces' own), which must be last.
  const std::pair<TDirectPixels::TStepping, bool> Cases[] = {
      {[](const TDirectPixels& P, int X0, int Y0, int X, int Y) {
         if (!P.LongLine(X0, Y0, X, Y)) return false;
         if (X < X0 && Y - Y0 > X0 - X) P.Set(P.Bits + Y * P.Stride + X);  // its end pixel too
         return true;
       },
       false},
      {[](const TDirectPixels& P, int X0, int Y0, int X, int Y) {
         return X < X0 ? P.LongLine(X, Y, X0, Y0) : P.LongLine(X0, Y0, X, Y);
       },
       false},
      {nullptr, true}};
  // A long line leftwards on a new surface, through the painter when Painter; whether
  // the surface wrote directly and could fork.
  auto Draw = [](QImage& Image, bool Painter) {
    QPainter P(&Image);
    TPainterSurface S(P, 96, 96);
    if (Painter) S.SetDirectPixels(false);
    const std::pair Ways{S.DirectPixels(), S.Fork() != nullptr};
    S.MoveTo(80, 20);
    S.LineTo(20, 45);
    return Ways;
  };
  QImage Reference = WhiteImage();
  Draw(Reference, true);
  for (const auto& [Stepping, Agrees] : Cases) {
    EXPECT_EQ(TDirectPixels::CheckStepping(Stepping), Agrees);
    EXPECT_EQ(TDirectPixels::SteppingAgrees(), Agrees);
    QImage Image = WhiteImage();
    EXPECT_EQ(Draw(Image, false), std::pair(Agrees, Agrees));
    EXPECT_TRUE(Image == Reference) << Agrees;
  }
}

// Where the painter transforms, clips or smooths, or the device is not an image, every
// line goes through the painter.
TEST(PainterSurface, DirectPixelsOnlyOnAPlainImage) {
  QImage Image = WhiteImage();
  {
    QPainter P(&Image);
    EXPECT_TRUE(TPainterSurface(P, 96, 96).DirectPixels());
    P.setClipRect(10, 10, 20, 20);
    EXPECT_FALSE(TPainterSurface(P, 96, 96).DirectPixels());
  }
  {
    QPainter P(&Image);
    P.translate(1, 0);
    EXPECT_FALSE(TPainterSurface(P, 96, 96).DirectPixels());
  }
  {
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    EXPECT_FALSE(TPainterSurface(P, 96, 96).DirectPixels());
  }
  QImage Indexed(50, 50, QImage::Format_RGB888);
  QPainter P(&Indexed);
  EXPECT_FALSE(TPainterSurface(P, 96, 96).DirectPixels());
}

TEST(PainterSurface, XorOutlineSetsEveryPixelOnceAndTwiceRestores) {
  QImage Image = WhiteImage();
  auto Box = [&](TPenStyle Style) {
    QPainter P(&Image);
    TPainterSurface S(P, 96, 96);
    S.SetPenColor(clWhite);
    S.SetPenMode(TPenMode::pmXor);
    S.SetPenStyle(Style);
    S.MoveTo(10, 10);
    S.LineTo(10, 40);
    S.LineTo(70, 40);
    S.LineTo(70, 10);
    S.LineTo(10, 10);
  };
  Box(TPenStyle::psSolid);
  EXPECT_EQ(CountDark(Image), 2 * (30 + 60));  // corners are not cancelled
  for (QPoint C : {QPoint(10, 10), QPoint(10, 40), QPoint(70, 40), QPoint(70, 10)})
    EXPECT_TRUE(IsDark(Image.pixel(C)));
  Box(TPenStyle::psSolid);
  EXPECT_EQ(CountDark(Image), 0);
  Box(TPenStyle::psDot);
  EXPECT_GT(CountDark(Image), 60);
  EXPECT_LT(CountDark(Image), 2 * (30 + 60));
  Box(TPenStyle::psDot);
  EXPECT_EQ(CountDark(Image), 0);
  // One-pixel steps too: a 2 x 2 outline is four pixels, and twice is none.
  for (int Pass = 1; Pass <= 2; ++Pass) {
    {
      QPainter P(&Image);
      TPainterSurface S(P, 96, 96);
      S.SetPenColor(clWhite);
      S.SetPenMode(TPenMode::pmXor);
      S.MoveTo(5, 5);
      S.LineTo(5, 6);
      S.LineTo(6, 6);
      S.LineTo(6, 5);
      S.LineTo(5, 5);
    }
    EXPECT_EQ(CountDark(Image), Pass == 1 ? 4 : 0);
  }
}

TEST(PainterSurface, RectangleTextAndPenState) {
  QImage Image = WhiteImage(200, 100);
  int TextH = 0;
  {
    QPainter P(&Image);
    P.setFont(QFont("DejaVu Sans", 12));
    TPainterSurface S(P, 96, 96);
    S.SetBrushStyle(TBrushStyle::bsClear);
    S.Rectangle(10, 10, 30, 20);  // outline over 10..29 x 10..19
    S.SetFontColor(clBlue);
    S.TextOut(100, 40, "Wq");
    TextH = S.TextHeight("Wq");
    EXPECT_GT(S.TextWidth("WWW"), S.TextWidth("W"));
    EXPECT_EQ(S.PixelsPerInchX(), 96);
  }
  EXPECT_EQ(CountDark(Image, QRect(0, 0, 60, 40)), 2 * (20 + 10) - 4);
  EXPECT_TRUE(IsDark(Image.pixel(29, 19)));
  EXPECT_FALSE(IsDark(Image.pixel(30, 20)));
  // The text lies within its line below Y, in the font colour.
  int Blue = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 60; X < 200; ++X) {
      const QRgb C = Image.pixel(X, Y);
      if (C == qRgb(255, 255, 255)) continue;
      EXPECT_GE(Y, 40);
      EXPECT_LT(Y, 40 + TextH);
      Blue += qBlue(C) > 200 && qRed(C) < 100;
    }
  EXPECT_GT(Blue, 10);
}

TEST(PainterSurface, TextsBetweenLinesColoursAndFontsAreThePaintersOwn) {
  // The surface keeps the text pen and the font's metrics between texts; each text must
  // still come out as the painter alone draws it, in the font and colour of its moment,
  // with lines, pictures and font changes in between.
  const QFont Small("DejaVu Sans", 9), Large("DejaVu Sans", 17);
  struct TStep {
    QFont Font;
    TColor Colour;
    TBrushStyle Brush;
    bool LineFirst, PixelsFirst;
    const char* Text;
    int X, Y;
  };
  const TStep Steps[] = {
      {Small, clBlack, TBrushStyle::bsClear, false, false, "1234", 5, 5},
      {Small, clBlack, TBrushStyle::bsClear, false, false, "100.37", 60, 5},
      {Small, clBlue, TBrushStyle::bsClear, false, false, "1234", 120, 5},
      {Small, clBlue, TBrushStyle::bsClear, true, false, "-7.5", 5, 40},
      {Large, clBlue, TBrushStyle::bsClear, false, false, "1234", 60, 40},
      {Large, clRed, TBrushStyle::bsSolid, false, true, "88", 150, 40},
      {Small, clRed, TBrushStyle::bsSolid, true, false, "1234", 5, 80},
  };
  // Each resolution lays the texts out afresh; the second run at 96 draws them again.
  const std::uint32_t Dot = 0xff00ff00u;
  for (const int Dpi : {96, 144, 96}) {
    SCOPED_TRACE(Dpi);
    QImage Got = WhiteImage(220, 120), Want = WhiteImage(220, 120);
    for (QImage* I : {&Got, &Want}) {
      I->setDotsPerMeterX(qRound(Dpi / 0.0254));
      I->setDotsPerMeterY(qRound(Dpi / 0.0254));
    }
    {
      QPainter P(&Got);
      TPainterSurface S(P, 96, 96);
      for (const TStep& T : Steps) {
        P.setFont(T.Font);
        S.SetPenColor(clGreen);
        if (T.LineFirst) {
          S.MoveTo(T.X, T.Y + 30);
          S.LineTo(T.X + 40, T.Y + 30);
        }
        if (T.PixelsFirst) S.DrawPixels({T.X, T.Y + 30, T.X + 1, T.Y + 31}, 1, 1, &Dot);
        S.SetFontColor(T.Colour);
        S.SetBrushStyle(T.Brush);
        const QFontMetrics M(T.Font, &Got);
        EXPECT_EQ(S.TextWidth(T.Text), M.horizontalAdvance(T.Text)) << T.Text;
        EXPECT_EQ(S.TextHeight(T.Text), M.height());
        S.TextOut(T.X, T.Y, T.Text);
      }
    }
    {
      QPainter P(&Want);
      for (const TStep& T : Steps) {
        P.setFont(T.Font);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (T.LineFirst) {
          P.setPen(QPen(QColor(0, 128, 0), 0));
          P.drawLine(T.X, T.Y + 30, T.X + 39, T.Y + 30);
        }
        if (T.PixelsFirst) P.fillRect(QRect(T.X, T.Y + 30, 1, 1), QColor(0, 255, 0));
        P.setPen(QColor(T.Colour.R, T.Colour.G, T.Colour.B));
        P.setBackgroundMode(T.Brush == TBrushStyle::bsClear ? Qt::TransparentMode : Qt::OpaqueMode);
        P.setBackground(Qt::white);
        P.drawText(QPoint(T.X, T.Y + QFontMetrics(T.Font, &Want).ascent()), T.Text);
      }
    }
    EXPECT_TRUE(Got == Want);
  }
}

TEST(KelvaneCustomControl, BorderBarsAndKeys) {
  TKelvaneCustomControl C;
  C.resize(200, 100);
  C.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&C));
  EXPECT_EQ(C.frameWidth(), 1);  // bsSingle by default
  C.SetBorderStyle(TKelvaneCustomControl::TBorderStyle::bsNone);
  EXPECT_EQ(C.frameWidth(), 0);
  // ssNone: no bars until one gets a range; an empty range disables instead of hiding.
  EXPECT_FALSE(C.horizontalScrollBar()->isVisible());
  C.SetScrollRange(TScrollBarKind::sbHorizontal, 0, 0, false);
  EXPECT_TRUE(C.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(C.horizontalScrollBar()->isEnabled());
  C.SetScrollRange(TScrollBarKind::sbHorizontal, 0, kScrollMax, false);
  EXPECT_TRUE(C.horizontalScrollBar()->isEnabled());
  EXPECT_FALSE(C.verticalScrollBar()->isVisible());
  C.SetScrollBars(TKelvaneCustomControl::TScrollStyle::ssVertical);
  EXPECT_TRUE(C.verticalScrollBar()->isVisible());
  EXPECT_EQ(C.GetHScrollPos(), 0);
  // The navigation keys are the control's own while it has the focus.
  for (int Key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Left,
                  Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
    EXPECT_TRUE(TKelvaneCustomControl::IsNavigationKey(Key));
  EXPECT_FALSE(TKelvaneCustomControl::IsNavigationKey(Qt::Key_Tab));
  QKeyEvent Override(QEvent::ShortcutOverride, Qt::Key_Home, Qt::NoModifier);
  QCoreApplication::sendEvent(&C, &Override);
  EXPECT_TRUE(Override.isAccepted());
  QKeyEvent Other(QEvent::ShortcutOverride, Qt::Key_F5, Qt::NoModifier);
  Other.ignore();
  QCoreApplication::sendEvent(&C, &Other);
  EXPECT_FALSE(Other.isAccepted());
}

TEST(MapViewWidget, WheelDoesNotScrollAndColourIsTheBackground) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  View.ZoomAbout(false, 50, 50, 4);
  const int H = View.GetHScrollPos(), V = View.GetVScrollPos();
  QWheelEvent Wheel(QPointF(100, 100), View.mapToGlobal(QPointF(100, 100)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(View.viewport(), &Wheel);
  QCoreApplication::sendEvent(View.verticalScrollBar(), &Wheel);
  EXPECT_EQ(View.GetHScrollPos(), H);
  EXPECT_EQ(View.GetVScrollPos(), V);
  EXPECT_EQ(View.Picture().pixel(5, 5), qRgb(255, 255, 255));
  View.SetColor(TColor{255, 255, 224});
  EXPECT_EQ(View.Picture().pixel(5, 5), qRgb(255, 255, 224));
}

TEST(MapViewWidget, ScrollBarsArePresentAndStepLikeTheView) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  QScrollBar* H = View.horizontalScrollBar();
  QScrollBar* V = View.verticalScrollBar();
  EXPECT_TRUE(H->isVisible() && V->isVisible());
  EXPECT_TRUE(H->isEnabled() && V->isEnabled());
  EXPECT_EQ(H->minimum(), 0);
  EXPECT_EQ(H->maximum(), kScrollMax);
  int Changes = 0;
  View.OnViewChanged = [&] { ++Changes; };

  V->triggerAction(QAbstractSlider::SliderPageStepAdd);  // zoom 1: page 700,000
  EXPECT_EQ(V->value(), 700000);
  EXPECT_EQ(View.ScrollPos(TScrollBarKind::sbVertical), 700000);
  EXPECT_EQ(Changes, 1);

  View.ZoomAbout(false, 50, 50, 4);
  H->triggerAction(QAbstractSlider::SliderToMinimum);
  Changes = 0;
  const double Left = View.ViewLeft();
  H->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // zoom 4: line 17,500
  EXPECT_EQ(H->value(), 17500);
  H->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(H->value(), 17500 + 175000);
  EXPECT_GT(View.ViewLeft(), Left);
  H->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(H->value(), kScrollMax);
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(View.GetHScrollPos(), kScrollMax);
}

TEST(MapViewWidget, DraggedThumbMovesTheViewOnlyWhenReleased) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  View.ZoomAbout(false, 50, 50, 4);
  QScrollBar* H = View.horizontalScrollBar();
  const int Start = H->value();
  const double Left = View.ViewLeft();
  int Changes = 0;
  View.OnViewChanged = [&] { ++Changes; };
  H->setSliderDown(true);
  H->setSliderPosition(900000);
  EXPECT_EQ(H->sliderPosition(), 900000);  // the thumb follows the pointer
  EXPECT_EQ(View.ScrollPos(TScrollBarKind::sbHorizontal), Start);
  EXPECT_DOUBLE_EQ(View.ViewLeft(), Left);
  EXPECT_EQ(Changes, 0);
  H->setSliderDown(false);
  EXPECT_EQ(View.ScrollPos(TScrollBarKind::sbHorizontal), 900000);
  EXPECT_EQ(H->value(), 900000);
  EXPECT_GT(View.ViewLeft(), Left);
  EXPECT_EQ(Changes, 1);
}

TEST(MapViewWidget, ARealMouseDragZoomsWithAVisibleBand) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  int Paints = 0, Moves = 0;
  View.OnPaint = [&] { ++Paints; };
  View.OnMouseMove = [&](TShiftState, int, int) { ++Moves; };
  QWidget* Port = View.viewport();
  QTest::mouseMove(Port, QPoint(50, 50));  // no button: the owner still follows
  EXPECT_GE(Moves, 1);
  const QImage Before = View.Picture();
  QTest::mousePress(Port, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(Port, QPoint(300, 110));
  EXPECT_EQ(View.DragEnd(), (TDevicePoint{300, 200}));
  // The dotted band shows over the white background along the box's top edge.
  const int OnTop = CountDark(View.Picture(), QRect(100, 100, 200, 1));
  EXPECT_GT(OnTop, 80);
  EXPECT_LT(OnTop, 200);
  // A repaint during the drag keeps the band.
  View.Repaint();
  EXPECT_EQ(CountDark(View.Picture(), QRect(100, 100, 200, 1)), OnTop);
  Paints = 0;
  QTest::mouseRelease(Port, Qt::LeftButton, Qt::NoModifier, QPoint(300, 110));
  EXPECT_DOUBLE_EQ(View.Zoom(), 2);
  EXPECT_EQ(Paints, 1);
  EXPECT_EQ(CountDark(View.Picture()), 0);  // the band is gone from the new picture
  EXPECT_EQ(View.HistoryCount(), 1);
  (void)Before;
}

TEST(MapViewWidget, BoxFollowsThePointerBeyondTheEdgeAndShiftCancels) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  const QImage Before = View.Picture();
  QWidget* Port = View.viewport();
  QTest::mousePress(Port, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
  QTest::mouseMove(Port, QPoint(-60, 90));
  EXPECT_EQ(View.DragEnd().X, -60);  // negative: the mouse is grabbed
  EXPECT_EQ(View.DragEnd().Y, 100 - 130);
  QTest::mouseRelease(Port, Qt::LeftButton, Qt::ShiftModifier, QPoint(-60, 90));
  EXPECT_DOUBLE_EQ(View.Zoom(), 1);
  EXPECT_EQ(View.DragMode(), mmNone);
  EXPECT_TRUE(View.Picture() == Before);  // erased by drawing it once more
}

TEST(MapViewWidget, PanModeCursorAndAClick) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  View.ZoomAbout(false, 50, 50, 3);
  int Clicks = 0, Changes = 0;
  View.OnClick = [&] { ++Clicks; };
  View.OnViewChanged = [&] { ++Changes; };
  View.SetMouseMode(mmPan);
  EXPECT_EQ(View.viewport()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(View.viewport()->cursor().hotSpot(), QPoint(2, 2));
  QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(View.HistoryCount(), 1);
  View.SetMouseMode(mmZoom);
  EXPECT_EQ(View.viewport()->cursor().shape(), Qt::ArrowCursor);
  // Released outside the view: no click.
  QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
  QTest::mouseMove(View.viewport(), QPoint(500, 80));
  QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 80));
  EXPECT_EQ(Clicks, 1);
}

TEST(MapViewWidget, PanHandCursorImage) {
  const QCursor C = TMapView::MakePanHandCursor();
  const QImage Bits = C.bitmap().toImage(), Mask = C.mask().toImage();
  ASSERT_EQ(Bits.size(), QSize(32, 32));
  int Black = 0, White = 0, Invert = 0;
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 32; ++X) {
      const bool B = IsDark(Bits.pixel(X, Y)), M = IsDark(Mask.pixel(X, Y));
      Black += B && M;
      White += !B && M;
      Invert += B && !M;
    }
  EXPECT_GT(Black, 50);
  EXPECT_GT(White, 100);
  EXPECT_EQ(Invert, 9);  // the cross: 5 + 5 pixels sharing the hot spot
  EXPECT_TRUE(IsDark(Bits.pixel(2, 2)) && !IsDark(Mask.pixel(2, 2)));
}

TEST(MapViewWidget, CrossAndScaleBarOnThePicture) {
  TMapView View;
  View.SetOptions(moMouseZoom | moShowScale);
  ShowWithClient(View, 400, 200);
  View.OnPaint = [&] {
    View.DrawCanvas()->SetPenColor(clRed);
    View.DrawCross(50, 50);
  };
  View.Repaint();
  const QImage& P = View.Picture();
  const int CX = View.WorldToDeviceX(50), CY = View.WorldToDeviceY(50);
  int Red = 0;
  for (int Y = 0; Y < P.height(); ++Y)
    for (int X = 0; X < P.width(); ++X) Red += P.pixel(X, Y) == qRgb(255, 0, 0);
  EXPECT_EQ(Red, 7 + 7 - 1);  // two 7-pixel arms sharing the centre
  EXPECT_EQ(P.pixel(CX - 3, CY), qRgb(255, 0, 0));
  EXPECT_EQ(P.pixel(CX + 3, CY), qRgb(255, 0, 0));
  EXPECT_NE(P.pixel(CX + 4, CY), qRgb(255, 0, 0));
  // The scale bar in black at the bottom left: its bar line 10 pixels above the bottom.
  EXPECT_GT(CountDark(P, QRect(10, 190, 20, 1)), 15);
}

namespace {
struct TRendered {
  QImage Page;
  QString Info;
};

// Prints View to a PDF (600 dpi, letter paper, the given page margins in inches) and
// renders it at 100 dpi.
TRendered PrintToPdf(TMapView& View, double MarginInch) {
  QTemporaryDir Dir;
  const QString Pdf = Dir.filePath("map.pdf");
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(Pdf);
  Printer.setResolution(600);
  Printer.setPageSize(QPageSize(QPageSize::Letter));
  Printer.setPageMargins(QMarginsF(MarginInch, MarginInch, MarginInch, MarginInch),
                         QPageLayout::Inch);
  View.Print(Printer);
  TRendered R;
  QProcess::execute("pdftoppm", {"-r", "100", "-aa", "no", "-aaVector", "no", "-png", "-singlefile",
                                 Pdf, Dir.filePath("page")});
  R.Page.load(Dir.filePath("page.png"));
  QProcess Info;
  Info.start("pdfinfo", {Pdf});
  Info.waitForFinished();
  R.Info = QString::fromUtf8(Info.readAllStandardOutput());
  return R;
}

// The frame: the outermost rows and columns with long dark runs.
QRect FindFrame(const QImage& Page) {
  int Top = -1, Bottom = -1, Left = -1, Right = -1;
  for (int Y = 0; Y < Page.height(); ++Y)
    if (CountDark(Page, QRect(0, Y, Page.width(), 1)) > Page.width() / 2) {
      if (Top < 0) Top = Y;
      Bottom = Y;
    }
  for (int X = 0; X < Page.width(); ++X)
    if (CountDark(Page, QRect(X, 0, 1, Page.height())) > 100) {
      if (Left < 0) Left = X;
      Right = X;
    }
  return QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}
}  // namespace

TEST(MapViewPrinting, PageShowsTheFramedViewInsideOneInchMargins) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  View.SetOptions(moMouseZoom | moShowScale);
  View.LeftCaption = "Origin: 0.000, 0.000";
  View.RightCaption = "Printed by KVXViewer";
  int Paints = 0;
  const TDrawSurface* ScreenCanvas = nullptr;
  View.OnPaint = [&] {
    ++Paints;
    View.DrawCanvas()->SetPenColor(clBlack);
    // A diagonal across the visible window.
    View.DrawLine(View.ViewLeft() - 1, View.ViewBottom() - 0.5, View.ViewRight() + 1,
                  View.ViewTop() + 0.5);
  };
  for (double Margin : {0.0, 0.5}) {
    SCOPED_TRACE(Margin);
    Paints = 0;
    const TRendered R = PrintToPdf(View, Margin);
    ASSERT_FALSE(R.Page.isNull());
    EXPECT_EQ(R.Page.size(), QSize(850, 1100));
    EXPECT_TRUE(R.Info.contains("KVX map test")) << R.Info.toStdString();
    EXPECT_EQ(Paints, 1);
    // One inch from the paper's left and right edges whatever the printer's own margins,
    // twice as wide as high like the client area, centred vertically.
    const QRect F = FindFrame(R.Page);
    EXPECT_NEAR(F.left(), 100, 1);
    EXPECT_NEAR(F.right(), 750, 1);
    EXPECT_NEAR(F.width() / static_cast<double>(F.height()), 2.0, 0.02);
    const double Middle = (F.top() + F.bottom()) / 2.0;
    EXPECT_GT(Middle, 520);
    EXPECT_LT(Middle, 550);  // the caption line takes a little of the lower half
    // The diagonal runs through the frame's centre; the captions lie under the frame.
    EXPECT_GT(CountDark(R.Page, QRect(F.center() - QPoint(3, 3), QSize(7, 7))), 0);
    const QRect Captions(F.left(), F.bottom() + 2, F.width(), 30);
    EXPECT_GT(CountDark(R.Page, Captions.adjusted(0, 0, -F.width() / 2, 0)), 20);
    EXPECT_GT(CountDark(R.Page, Captions.adjusted(F.width() / 2, 0, 0, 0)), 20);
  }
  // Back on screen afterwards.
  EXPECT_EQ(View.DrawCanvas(), ScreenCanvas);
  EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 400, 200}));
}

TEST(MapViewPrinting, AFailingPageLeavesTheScreenWorking) {
  TMapView View;
  ShowWithClient(View, 400, 200);
  View.OnPaint = [] { throw EMapViewError("broken pen"); };
  QTemporaryDir Dir;
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(Dir.filePath("broken.pdf"));
  EXPECT_THROW(View.Print(Printer), EMapViewError);
  EXPECT_EQ(View.DrawCanvas(), nullptr);
  EXPECT_EQ(View.DrawRect(), (TDeviceRect{0, 0, 400, 200}));
  View.OnPaint = nullptr;
  View.SetZoom(2);
  EXPECT_DOUBLE_EQ(View.Zoom(), 2);

  TMapView Unsized;
  EXPECT_THROW(Unsized.Print(Printer), EMapViewError);
}

int main(int argc, char** argv) {
  // No display needed, also when CTest lists the tests.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication App(argc, argv);
  QGuiApplication::setApplicationDisplayName("KVX map test");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
