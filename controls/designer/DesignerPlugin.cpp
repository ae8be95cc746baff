/*
 * Registers the two LED controls with Qt Designer. The collection builds one TSampleWidget for
 * each control. Each one holds the class name, the header, the tooltip, the default size and a
 * lambda that Designer calls to create an instance.
 */
#include "DesignerPlugin.h"

#include "Led.h"
#include "LedButton.h"

TSampleWidget::TSampleWidget(const QString &className, const QString &includeFile, const QString &toolTip,
                             const QSize &size, TFactory factory, QObject *parent)
    : QObject(parent), className_(className), includeFile_(includeFile), toolTip_(toolTip), size_(size),
      factory_(std::move(factory))
{
}

QString TSampleWidget::domXml() const
{
    // The object name is the class name without its first letter. For example, TLed is placed as
    // "Led" with a 10 by 10 geometry.
    return QStringLiteral("<ui language=\"c++\"><widget class=\"%1\" name=\"%2\">"
                          "<property name=\"geometry\"><rect><x>0</x><y>0</y>"
                          "<width>%3</width><height>%4</height></rect></property>"
                          "</widget></ui>")
        .arg(className_, className_.mid(1))
        .arg(size_.width())
        .arg(size_.height());
}

TSamplesPlugin::TSamplesPlugin(QObject *parent) : QObject(parent)
{
    // Both descriptors have the plugin as their parent, so Qt's parent ownership deletes them with
    // it.
    widgets_ << new TSampleWidget(QStringLiteral("TLed"), QStringLiteral("Led.h"), QStringLiteral("LED-indikator"),
                                  QSize(10, 10), [](QWidget *owner) { return new TLed(owner); }, this);
    widgets_ << new TSampleWidget(QStringLiteral("TLedButton"), QStringLiteral("LedButton.h"),
                                  QStringLiteral("LED-tryckknapp med två textrader"), QSize(65, 65),
                                  [](QWidget *owner) { return new TLedButton(owner); }, this);
}
