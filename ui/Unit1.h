#pragma once

#include <cstdint>
#include <memory>

#include "graphics/TColor.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "scale/ColorScale.h"

// The tool's one window: the thermal picture, the readout panel beside it and
// the "Open file" button. It holds the colour scale and the reading; its event
// handlers are the program's only entry points after start-up.
class TForm1 : public TForm, private TColorScale {
  Q_OBJECT

public:
  TImage* SourceImage;
  TPaintBox* InfoPaintBox;
  std::unique_ptr<TOpenPictureDialog> OpenPictureDialog;
  TButton* Button1;
  std::unique_ptr<TImageList> ImageList;

  using TColorScale::MinTemperature;
  using TColorScale::MaxTemperature;
  using TColorScale::ColorMap;
  // The colour last sampled under the pointer; a leave keeps it.
  TColor RealColor = 0;
  // The matched scale row, or -1 for no reading.
  std::int32_t NearestIndex = -1;
  using TColorScale::ScaleColors;

  // Builds the window and its controls with their settings and binds the
  // events; OnCreate (FormCreate) runs after, from the application.
  TForm1();

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void Button1Click(TObject* Sender);
  void InfoPaintBoxPaint(TObject* Sender);
  void SourceImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void SourceImageMouseLeave(TObject* Sender);

private:
  using TColorScale::EstimateTemperature;
  using TColorScale::FindNearestColor;
  using TColorScale::LoadColorScale;
};

extern TForm1* Form1;
