#pragma once

class QPainter;
class QRect;
class TMetafile;

// Plays the metafile's commands onto the painter so that the picture's
// natural size fills Target (in the painter's coordinates; normally the
// natural size at the control's top-left). Nothing is drawn outside Target.
// The painter is left in the state it was given in.
void DrawMetafile(QPainter& Painter, const TMetafile& Metafile, const QRect& Target);
