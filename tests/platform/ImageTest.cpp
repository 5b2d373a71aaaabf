/*
 * Checks which move and leave events an image control hands to its handlers as the pointer enters,
 * crosses and leaves it, with and without a pressed button. The fixture turns each call into a
 * short text, and a test moves the pointer and compares the texts that Take returns. Positions
 * sent through the window handle are window coordinates, 10 more each way than the image's own. A
 * left press keeps the moves coming from outside the image, and the leave then waits for the first
 * move after the capture has ended.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QWindow>

#include <string>
#include <vector>

#include "graphics/Errors.h"
#include "platform/Controls.h"
#include "platform/Report.h"
#include "support/ModalBox.h"

namespace {

// A window with an image control at (10, 10), 50 x 50, beside a plain area,
// recording the pointer events the image's handlers are given.
class ImagePointer : public ::testing::Test {
protected:
  void SetUp() override {
    Window.resize(200, 100);
    Image = new TImage(&Window);
    Image->setGeometry(10, 10, 50, 50);
    // The flags are added in a fixed order, shift, left, right, so that a whole event compares as
    // one string.
    Image->OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
      Events.push_back("move " + std::to_string(X) + "," + std::to_string(Y) +
                       (Shift & ssShift ? " shift" : "") + (Shift & ssLeft ? " left" : "") +
                       (Shift & ssRight ? " right" : ""));
    };
    Image->OnMouseLeave = [this](TObject*) { Events.push_back("leave"); };
    // Without tracking Qt gives a widget moves only while a button is down, and these tests also
    // hover over the plain area with none pressed.
    Window.setMouseTracking(true);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    // The native window exists only once the widget has been shown, so the handle is fetched last.
    Handle = Window.windowHandle();
  }
  // Parks the pointer on the plain area, so that the next test does not begin with it over the
  // image.
  void TearDown() override { QTest::mouseMove(Handle, QPoint(150, 90)); }

  // Hands over the events and leaves the list empty, so each comparison covers only what came
  // since the last one.
  std::vector<std::string> Take() { return std::exchange(Events, {}); }

  QWidget Window;
  TImage* Image = nullptr;
  QWindow* Handle = nullptr;
  std::vector<std::string> Events;
};

using TEvents = std::vector<std::string>;

}  // namespace

// The image spans 10 to 59, so (59, 59) is its last pixel, 49,49. The second move outside adds no
// further leave.
TEST_F(ImagePointer, MovesInsideAndOneLeaveWhenThePointerGoes) {
  QTest::mouseMove(Handle, QPoint(20, 30));
  QTest::mouseMove(Handle, QPoint(59, 59));
  QTest::mouseMove(Handle, QPoint(100, 50));
  QTest::mouseMove(Handle, QPoint(120, 50));
  EXPECT_EQ(Take(), (TEvents{"move 10,20", "move 49,49", "leave"}));
}

// On a scaled screen the window system gives the window positions between
// whole logical pixels, and Qt rounds them for its widgets. The picture is
// drawn unscaled, so the pixel under the pointer is the floor: the last half
// pixel at the right edge is still on the image, the half pixel before its
// left edge is not.
TEST_F(ImagePointer, APositionBetweenPixelsIsOnThePixelLeftOfAndAboveIt) {
  // QTest::mouseMove takes whole positions only, so the event is built by hand and sent to the
  // window, which has to find the image itself.
  const auto MoveTo = [this](QPointF Position) {
    QMouseEvent Move(QEvent::MouseMove, Position, Position, Handle->mapToGlobal(Position),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Handle, &Move);
  };
  MoveTo({20.5, 30.5});
  // 59.5 - 10 = 49.5, whose floor is 49, the last column. Rounding would give 60 and miss the
  // image.
  MoveTo({59.5, 30.0});
  MoveTo({60.0, 30.0});
  // Rounding would make this 10 and put the pointer back on the image; the floor is 9, so no move
  // is recorded.
  MoveTo({9.5, 30.0});
  EXPECT_EQ(Take(), (TEvents{"move 10,20", "move 49,20", "leave"}));
}

TEST_F(ImagePointer, ALeftPressOnTheLastHalfPixelCapturesForTheImage) {
  const auto Send = [this](QEvent::Type Type, QPointF Position, Qt::MouseButtons Buttons) {
    QMouseEvent Event(Type, Position, Position, Handle->mapToGlobal(Position),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Handle, &Event);
  };
  // The press falls where rounding would pick the window instead of the image. That the image got
  // it shows in the next move: from x = 100 it still reports 90,20 with the left button.
  Send(QEvent::MouseMove, {59.5, 30.0}, Qt::NoButton);
  Send(QEvent::MouseButtonPress, {59.5, 30.0}, Qt::LeftButton);
  Send(QEvent::MouseMove, {100.0, 30.0}, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, {100.0, 30.0}, Qt::NoButton);
  EXPECT_EQ(Take(), (TEvents{"move 49,20", "move 90,20 left"}));
  // The release itself records nothing; the leave comes with this move.
  Send(QEvent::MouseMove, {101.0, 30.0}, Qt::NoButton);
  EXPECT_EQ(Take(), (TEvents{"leave"}));
}

TEST_F(ImagePointer, ModifiersArePassedButChangeNothingElse) {
  QTest::mouseMove(Handle, QPoint(20, 30));
  // Drops the move that brought the pointer onto the image.
  Take();
  QTest::keyPress(Handle, Qt::Key_Shift, Qt::ShiftModifier);
  // This event goes to the image directly, so (15, 15) is already in its own coordinates and is
  // reported unchanged.
  QMouseEvent Move(QEvent::MouseMove, QPointF(15, 15), QPointF(15, 15), Qt::NoButton,
                   Qt::NoButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(Image, &Move);
  QTest::keyRelease(Handle, Qt::Key_Shift);
  EXPECT_EQ(Take(), (TEvents{"move 15,15 shift"}));
}

TEST_F(ImagePointer, TheLeftButtonCapturesUntilReleasedAndTheLeaveWaitsForTheNextMove) {
  QTest::mouseMove(Handle, QPoint(20, 20));
  QTest::mousePress(Handle, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(Handle, QPoint(100, 20));
  // Captured positions are not clamped: (5, 2) lies left of and above the image and is reported as
  // -5,-8.
  QTest::mouseMove(Handle, QPoint(5, 2));
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, QPoint(5, 2));
  EXPECT_EQ(Take(), (TEvents{"move 10,10", "move 90,10 left", "move -5,-8 left"}));
  QTest::mouseMove(Handle, QPoint(120, 20));
  EXPECT_EQ(Take(), (TEvents{"leave"}));
}

TEST_F(ImagePointer, ACaptureReleasedOverTheImageKeepsTheReading) {
  QTest::mouseMove(Handle, QPoint(20, 20));
  QTest::mousePress(Handle, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(Handle, QPoint(100, 20));
  QTest::mouseMove(Handle, QPoint(30, 30));
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, QPoint(30, 30));
  // The pointer is back inside when the capture ends, so the excursion to x = 100 leaves no leave
  // behind, and this move carries no button.
  QTest::mouseMove(Handle, QPoint(31, 30));
  EXPECT_EQ(Take(), (TEvents{"move 10,10", "move 90,10 left", "move 20,20 left", "move 21,20"}));
}

TEST_F(ImagePointer, AReportEndsTheCaptureAndTheLeaveWaitsForTheNextMove) {
  QTest::mouseMove(Handle, QPoint(20, 20));
  QTest::mousePress(Handle, Qt::LeftButton, {}, QPoint(20, 20));
  // Where the box, once closed, finds the pointer: still over the image.
  QCursor::setPos(Window.mapToGlobal(QPoint(20, 20)));
  {
    // The answer lives in a block of its own, so it is gone before the events are compared.
    TMessageBoxAnswer Answer;
    RunHandler([] { throw EReadError(SReadError); });
    ASSERT_TRUE(Answer.Box().Shown);
  }
  EXPECT_EQ(Take(), (TEvents{"move 10,10"}));
  // The button is still down, but the image no longer holds the pointer.
  QMouseEvent Move(QEvent::MouseMove, QPointF(90, 10), Window.mapToGlobal(QPointF(100, 20)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  // Were the capture still held, this would be recorded as a move to 90,10 with the left button;
  // the image takes it as the pointer having gone.
  QCoreApplication::sendEvent(Image, &Move);
  EXPECT_EQ(Take(), (TEvents{"leave"}));
  // QTest carries a pressed button on into later moves, so it is released before the next test.
  QTest::mouseRelease(Handle, Qt::LeftButton, {}, QPoint(100, 20));
}

TEST_F(ImagePointer, TheRightButtonDoesNotCapture) {
  QTest::mouseMove(Handle, QPoint(20, 20));
  QTest::mousePress(Handle, Qt::RightButton, {}, QPoint(20, 20));
  QTest::mouseMove(Handle, QPoint(25, 20));
  // With the right button still down the leave comes at once, and neither the next move nor the
  // release adds anything.
  QTest::mouseMove(Handle, QPoint(100, 20));
  QTest::mouseMove(Handle, QPoint(110, 20));
  QTest::mouseRelease(Handle, Qt::RightButton, {}, QPoint(110, 20));
  QTest::mouseMove(Handle, QPoint(120, 20));
  EXPECT_EQ(Take(), (TEvents{"move 10,10", "move 15,10 right", "leave"}));
}
