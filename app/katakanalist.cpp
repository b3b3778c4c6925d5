#include "katakanalist.h"

#include "japanesefonts.h"
#include "windowlayout.h"

#include <QContextMenuEvent>
#include <QShortcut>

TKatakanaList::TKatakanaList(QWidget *parent) : QListWidget(parent)
{
    QFont font = WithJapaneseFallbacks(QStringLiteral("Tahoma"));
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

    // The keys for the menu, on every platform alike: some make a context-menu event of the
    // context-menu key, Windows of Shift+F10 too, others neither; those events are left alone.
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [this] { emit menuRequested(entryOnScreen(currentItem())); });
    }
}

QRect TKatakanaList::entryOnScreen(const QListWidgetItem *entry) const
{
    const QRect inViewport = visualItemRect(entry);
    return {viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
}

void TKatakanaList::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse)
        return;
    QListWidgetItem *entry = itemAt(event->pos());
    if (!entry)
        return;
    setCurrentItem(entry);
    emit menuRequested(entryOnScreen(entry));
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
