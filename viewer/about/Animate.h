// An animation control: plays frames of an AVI clip (AviClip.h) in a QLabel by timer,
// over and over. It takes the size of the clip's frames, centred on the bounds it had
// when the clip was opened; when transparent, the colour of the first frame's top-left
// pixel shows the background.
#pragma once

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <memory>
#include <string>

#include "AviClip.h"

class TAnimate : public QLabel {
  Q_OBJECT
 public:
  explicit TAnimate(QWidget* Parent = nullptr);
  ~TAnimate() override;

  // Opens a clip (stopping any running one); raises EAviError when it cannot be played.
  void SetFileName(const std::string& FileName);
  // The last frame played, counted from 1; a clip with fewer frames plays all it has.
  void SetStopFrame(int Frame) { FStopFrame = Frame; }
  void SetTransparent(bool On) { FTransparent = On; }
  // Starting decodes every frame to be played once, so a damaged one raises EAviError
  // here and not while playing.
  void SetActive(bool On);
  bool Active() const { return FTimer.isActive(); }
  // The frame on show, counted from 1 (0 before the first).
  int CurrentFrame() const { return FShown; }
  const QImage& Picture() const { return FPicture; }

 private:
  int LastFrame() const;
  void ShowNextFrame();

  std::unique_ptr<TAviClip> FClip;
  std::unique_ptr<TAviFrameDecoder> FDecoder;
  int FStopFrame = 0;
  bool FTransparent = true;
  bool FHaveKey = false;
  std::uint32_t FKeyColour = 0;
  int FShown = 0;
  QImage FPicture;
  QTimer FTimer;
};
