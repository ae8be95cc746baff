/*
 * Loads the designer plugin named by the TORVIX_DESIGNER_PLUGIN build macro once for the whole run
 * and checks that its collection offers exactly the two LED widgets. Each data row then checks one
 * widget's Designer metadata and the widget it creates: its class, parent and default size.
 * initTestCase must succeed first, because it sets collection_, which find and widgets read.
 * cleanupTestCase unloads the library after every row has run.
 */
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <QPluginLoader>
#include <QWidget>
#include <QtTest>

#include <memory>

class TestDesignerPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void widgets_data();
    void widgets();

private:
    QDesignerCustomWidgetInterface *find(const QString &name) const;

    // The library path is fixed when the object is built, so the build must define
    // TORVIX_DESIGNER_PLUGIN as a string.
    QPluginLoader loader_{QStringLiteral(TORVIX_DESIGNER_PLUGIN)};
    // Stays null until initTestCase passes; find dereferences it without a check.
    QDesignerCustomWidgetCollectionInterface *collection_ = nullptr;
};

void TestDesignerPlugin::initTestCase()
{
    QVERIFY2(loader_.load(), qPrintable(loader_.errorString()));
    collection_ = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(loader_.instance());
    QVERIFY(collection_);

    QStringList names;
    for (const QDesignerCustomWidgetInterface *widget : collection_->customWidgets())
        names << widget->name();
    // Sorting removes any dependence on the collection's order, while a duplicate or an extra
    // widget still fails the comparison.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("TLed"), QStringLiteral("TLedButton")}));
}

void TestDesignerPlugin::cleanupTestCase()
{
    loader_.unload();
}

// Linear search by Designer name that returns null when nothing matches; widgets turns that null
// into a test failure.
QDesignerCustomWidgetInterface *TestDesignerPlugin::find(const QString &name) const
{
    for (QDesignerCustomWidgetInterface *widget : collection_->customWidgets())
        if (widget->name() == name)
            return widget;
    return nullptr;
}

void TestDesignerPlugin::widgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("include");
    QTest::addColumn<QSize>("size");

    QTest::newRow("LED") << "TLed"
                         << "Led.h" << QSize(10, 10);
    QTest::newRow("LED button") << "TLedButton"
                                << "LedButton.h" << QSize(65, 65);
}

void TestDesignerPlugin::widgets()
{
    QFETCH(QString, name);
    QFETCH(QString, include);
    QFETCH(QSize, size);

    QDesignerCustomWidgetInterface *widget = find(name);
    QVERIFY(widget);
    QCOMPARE(widget->group(), QStringLiteral("Samples"));
    QCOMPARE(widget->includeFile(), include);
    QVERIFY(!widget->isContainer());
    QVERIFY(!widget->toolTip().isEmpty());
    // For the row "LED" the XML must contain class="TLed".
    QVERIFY(widget->domXml().contains(QStringLiteral("class=\"%1\"").arg(name)));

    // The created widget becomes a child of this stack widget, so it is deleted when the row ends.
    QWidget parent;
    QWidget *created = widget->createWidget(&parent);
    QVERIFY(created);
    QCOMPARE(created->parentWidget(), &parent);
    // The most derived meta-object must carry the Designer name, so the created object must really
    // be a TLed or a TLedButton.
    QCOMPARE(created->metaObject()->className(), name.toLatin1());
    QCOMPARE(created->size(), size);
}

QTEST_MAIN(TestDesignerPlugin)
#include "tst_designerplugin.moc"
