/*
 * Plays a clip by decoding one frame per timer tick and showing it as the label's pixmap.
 * SetFileName opens the clip and its decoder, SetActive tests the frames and starts the timer, and
 * ShowNextFrame wraps round after the last frame.
 */
#include "Animate.h"

#include <algorithm>

TAnimate::TAnimate(QWidget* Parent) : QLabel(Parent) {
  connect(&FTimer, &QTimer::timeout, this, [this] {
    try {
      ShowNextFrame();
    } catch (const EAviError&) {
      FTimer.stop();  // frames were checked at start; stop quietly should one fail anyway
    }
  });
}

TAnimate::~TAnimate() = default;

void TAnimate::SetFileName(const std::string& FileName) {
  SetActive(false);
  FDecoder.reset();
  FClip = TAviClip::FromFile(FileName);
  FDecoder = std::make_unique<TAviFrameDecoder>(*FClip);
  const QRect Bounds = geometry();
  // Keeps the centre: a 32 by 32 clip in bounds (8, 8, 46, 44) moves to (15, 14).
  setGeometry(Bounds.x() + (Bounds.width() - FClip->Width()) / 2,
              Bounds.y() + (Bounds.height() - FClip->Height()) / 2, FClip->Width(),
              FClip->Height());
}

// Zero without a clip. A stop frame of 15 gives 10 for a clip of ten frames, and a stop frame of 0
// means the full clip.
int TAnimate::LastFrame() const {
  const int Count = FClip ? FClip->FrameCount() : 0;
  return FStopFrame > 0 ? std::min(FStopFrame, Count) : Count;
}

void TAnimate::SetActive(bool On) {
  if (!On || !FClip) {
    FTimer.stop();
    return;
  }
  // The trial run changes the decoder's picture and position, so it is rewound again before the
  // first frame is shown.
  FDecoder->Restart();
  for (int i = 0; i < LastFrame(); ++i) FDecoder->DecodeNext();
  FDecoder->Restart();
  FHaveKey = false;
  ShowNextFrame();
  // Whole milliseconds: 66667 microseconds become 66, and very short times are raised to 1.
  FTimer.start(static_cast<int>(std::max<std::uint32_t>(FClip->MicroSecPerFrame() / 1000, 1)));
}

void TAnimate::ShowNextFrame() {
  if (FDecoder->NextFrame() >= LastFrame()) FDecoder->Restart();
  FDecoder->DecodeNext();
  FShown = FDecoder->NextFrame();
  const std::vector<std::uint32_t>& Pixels = FDecoder->Pixels();
  if (!FHaveKey) {
    FKeyColour = Pixels[0];
    FHaveKey = true;
  }
  QImage Image(FClip->Width(), FClip->Height(), QImage::Format_ARGB32);
  for (int y = 0; y < Image.height(); ++y) {
    auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(y));
    const std::uint32_t* Src = Pixels.data() + static_cast<std::size_t>(y) * Image.width();
    for (int x = 0; x < Image.width(); ++x)
      Line[x] = FTransparent && Src[x] == FKeyColour ? 0u : Src[x];
  }
  FPicture = Image;
  setPixmap(QPixmap::fromImage(FPicture));
}
