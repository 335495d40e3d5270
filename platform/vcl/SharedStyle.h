#pragma once
// The widget layer adjusts a few of Qt's looks to the class library's with proxy styles. One
// style of each kind serves every widget that uses it, among the layer's ties to the application.
#include <QPointer>
#include <QStyle>

#include "platform/vcl/ApplicationTies.h"

template <class Style>
QStyle* SharedStyle()
{
    static QPointer<Style> style;
    if (!style) {
        style = new Style();
        style->setParent(ApplicationTies());
    }
    return style;
}
