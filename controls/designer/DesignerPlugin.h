/*
 * Qt Designer loads TSamplesPlugin through its metadata, and the plugin hands back a fixed list of
 * TSampleWidget descriptors. Each descriptor answers Designer's queries from values set at
 * construction and builds widgets through its stored factory. Adding a control therefore takes one
 * more descriptor in the plugin's constructor.
 */
#pragma once

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QObject>
#include <functional>

// One control in Designer's widget box, page "Samples".
class TSampleWidget : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    using TFactory = std::function<QWidget *(QWidget *)>;

    TSampleWidget(const QString &className, const QString &includeFile, const QString &toolTip, const QSize &size,
                  TFactory factory, QObject *parent);

    QString name() const override { return className_; }
    QString group() const override { return QStringLiteral("Samples"); }
    QString toolTip() const override { return toolTip_; }
    QString whatsThis() const override { return toolTip_; }
    QString includeFile() const override { return includeFile_; }
    QIcon icon() const override { return QIcon(); }
    bool isContainer() const override { return false; }
    // The parent Designer passes goes to the factory lambda, which gives it to the new widget as
    // its owner.
    QWidget *createWidget(QWidget *parent) override { return factory_(parent); }
    QString domXml() const override;

private:
    QString className_;
    QString includeFile_;
    QString toolTip_;
    QSize size_;
    TFactory factory_;
};

class TSamplesPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

public:
    explicit TSamplesPlugin(QObject *parent = nullptr);

    // Returns the list filled in the constructor; nothing else in this class adds to it.
    QList<QDesignerCustomWidgetInterface *> customWidgets() const override { return widgets_; }

private:
    QList<QDesignerCustomWidgetInterface *> widgets_;
};
