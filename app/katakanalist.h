#pragma once

#include <QListWidget>

// The katakana list: 11 columns of 7 rows, filled top to bottom and then left to right, all
// entries visible at once, exactly one always selected.
class TKatakanaList final : public QListWidget
{
    Q_OBJECT

public:
    explicit TKatakanaList(QWidget *parent);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
};
