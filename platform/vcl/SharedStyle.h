#pragma once
// The widget layer adjusts a few of Qt's looks to the class library's with proxy styles. One
// style of each kind serves every widget that uses it, owned by the application.
#include <QCoreApplication>
#include <QPointer>
#include <QStyle>

template <class Style>
QStyle* SharedStyle()
{
    static QPointer<Style> style;
    if (!style) {
        style = new Style();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
