#include "platform/Forms.h"

#include <QScreen>

TForm::TForm() : QWidget(nullptr) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);
}

void TForm::SetColor(QColor Color) {
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, Color);
  setPalette(Colors);
  setAutoFillBackground(true);
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Free() {
  if (OnDestroy) OnDestroy(this);
  delete this;
}

void TForm::Show() {
  if (!FPositioned) {
    FPositioned = true;
    if (const QScreen* Screen = screen()) {
      const QRect Area = Screen->availableGeometry();
      move(Area.x() + (Area.width() - width()) / 2, Area.y() + (Area.height() - height()) / 2);
    }
  }
  show();
}

void TForm::Anchor(QWidget* Control, TAnchors Anchors) {
  FAnchored.push_back({Control, Anchors, Control->geometry(), size()});
}

void TForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  for (const TAnchoredControl& Entry : FAnchored) {
    const int GrowX = width() - Entry.Client.width();
    const int GrowY = height() - Entry.Client.height();
    QRect Place = Entry.Design;
    if (Entry.Anchors & akRight) {
      if (Entry.Anchors & akLeft) Place.setWidth(Place.width() + GrowX);
      else Place.moveLeft(Place.left() + GrowX);
    }
    if (Entry.Anchors & akBottom) {
      if (Entry.Anchors & akTop) Place.setHeight(Place.height() + GrowY);
      else Place.moveTop(Place.top() + GrowY);
    }
    Entry.Control->setGeometry(Place);
  }
}
