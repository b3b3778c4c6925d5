#pragma once

#include <QListWidget>

// The katakana list: 11 columns of 7 rows, filled top to bottom and then left to right, all
// entries visible at once, exactly one always selected. A right click on an entry selects it and
// asks for its menu, as do the context-menu key and Shift+F10 for the selected one.
class TKatakanaList final : public QListWidget
{
    Q_OBJECT

public:
    explicit TKatakanaList(QWidget *parent);

signals:
    // The selected entry's menu, to open beside the entry (its rectangle on the screen).
    void menuRequested(QRect entry);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

private:
    QRect entryOnScreen(const QListWidgetItem *entry) const;
};
