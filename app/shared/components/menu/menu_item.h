#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QIcon>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QWidget;

// Lower case without diacritics, one character for each character of the text, so that
// positions found in the folded text hold in the text shown.
QString dobrarTextoMenu(const QString& text);

// One entry of a menu card.
struct MenuItem {
    QString key;  // the tile's object name
    QIcon icon;
    QString title;
    std::optional<QStringList> subTitles;
    bool visible = true;
    // Runs with the card that drew the entry.
    std::function<QCoro::Task<void>(QWidget* context)> onTap;
    // Made when the tile is drawn, typically a MenuItemHabilitadoWidget.
    std::function<QWidget*(QWidget* parent)> trailing;
    bool habilitado = false;

    bool searchAll(const QString& term) const;
    bool searchTitle(const QString& term) const;
    bool searchSubTitle(const QString& term) const;
    bool searchHabilitado(const QString& term) const;

private:
    // The folded title and subtitles, made at the first search (an entry's texts are fixed).
    struct Dobrado {
        QString title;
        QStringList subTitles;
    };
    const Dobrado& dobrado() const;
    mutable std::shared_ptr<const Dobrado> dobrado_;
};

// One card of entries.
struct MenuGrupo {
    std::optional<QString> title;
    bool visible = true;
    std::vector<MenuItem> items;
    bool isEmpty() const;
};

// A highlighted stretch of a text: [start, end).
struct MenuMatch {
    int start = 0;
    int end = 0;
    bool operator==(const MenuMatch&) const = default;
};

struct MenuSpan {
    QString text;
    bool highlighted = false;
    bool operator==(const MenuSpan&) const = default;
};

namespace MenuText {
// Every non-blank term found in the text, folded on both sides, sorted and merged.
std::vector<MenuMatch> matches(const QString& text, const QStringList& termos);
// The same with the text folded already.
std::vector<MenuMatch> matchesDobrado(const QString& dobrado, const QStringList& termosDobrados);
std::vector<MenuSpan> spans(const QString& text, const std::vector<MenuMatch>& matches);
}  // namespace MenuText
