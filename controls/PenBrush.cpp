/*
 * Each pen and brush setter passes the full set of settings to one private set, which writes them
 * all together and raises OnChange only when at least one setting differs.
 */
#include "PenBrush.h"

void TPen::SetColor(TColor color)
{
    set(color, width_, style_);
}

void TPen::SetWidth(int width)
{
    // A negative width has no meaning for a pen; the old width stays.
    if (width >= 0)
        set(color_, width, style_);
}

void TPen::SetStyle(Qt::PenStyle style)
{
    set(color_, width_, style);
}

void TPen::Assign(const TPen &source)
{
    set(source.color_, source.width_, source.style_);
}

void TPen::set(TColor color, int width, Qt::PenStyle style)
{
    // Comparing first means a repeated setter, or an Assign from an identical source, raises no
    // event.
    if (color == color_ && width == width_ && style == style_)
        return;
    color_ = color;
    width_ = width;
    style_ = style;
    OnChange(this);
}

// A colour always comes with SolidPattern, so a cleared brush turns solid again.
void TBrush::SetColor(TColor color)
{
    set(color, Qt::SolidPattern);
}

void TBrush::SetStyle(Qt::BrushStyle style)
{
    set(color_, style);
}

void TBrush::Assign(const TBrush &source)
{
    set(source.color_, source.style_);
}

void TBrush::set(TColor color, Qt::BrushStyle style)
{
    if (color == color_ && style == style_)
        return;
    color_ = color;
    style_ = style;
    OnChange(this);
}
