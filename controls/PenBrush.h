#pragma once

#include "Event.h"
#include "Graphics.h"

#include <QObject>

using TNotifyEvent = TEvent<QObject *>;

// Outline settings of a drawn control. OnChange is raised only by a write
// that really changes a setting, so an owner can repaint on it freely.
class TPen : public QObject
{
    Q_OBJECT

public:
    explicit TPen(QObject *parent = nullptr) : QObject(parent) {}

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    Qt::PenStyle Style() const { return style_; }
    void SetStyle(Qt::PenStyle style);

    // Takes over all settings of another pen.
    void Assign(const TPen &source);

    TNotifyEvent OnChange;

private:
    void set(TColor color, int width, Qt::PenStyle style);

    TColor color_ = clBlack;
    int width_ = 1;
    Qt::PenStyle style_ = Qt::SolidLine;
};

// Fill settings of a drawn control. Giving it a colour makes it solid, so a
// cleared brush shows the colour it was just given.
class TBrush : public QObject
{
    Q_OBJECT

public:
    explicit TBrush(QObject *parent = nullptr) : QObject(parent) {}

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    Qt::BrushStyle Style() const { return style_; }
    void SetStyle(Qt::BrushStyle style);

    void Assign(const TBrush &source);

    TNotifyEvent OnChange;

private:
    void set(TColor color, Qt::BrushStyle style);

    TColor color_ = clWhite;
    Qt::BrushStyle style_ = Qt::SolidPattern;
};
