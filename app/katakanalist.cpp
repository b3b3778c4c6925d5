#include "katakanalist.h"

#include "windowlayout.h"

TKatakanaList::TKatakanaList(QWidget *parent) : QListWidget(parent)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(WindowLayout::kListFontPixels);
    setFont(font);
    QPalette sky = palette();
    sky.setColor(QPalette::Base, QColor(WindowLayout::kListBase));
    sky.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    setPalette(sky);

    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setGridSize(WindowLayout::kListCell);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A single-selection list offers no way to clear its selection: a click on empty space or a
// Ctrl+click on the selected entry keeps it.
QItemSelectionModel::SelectionFlags TKatakanaList::selectionCommand(const QModelIndex &index,
                                                                    const QEvent *) const
{
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}
