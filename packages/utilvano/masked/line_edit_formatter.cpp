#include "utilvano/masked/line_edit_formatter.h"

#include <QLineEdit>

#include <algorithm>

namespace utilvano {

LineEditFormatter* LineEditFormatter::install(QLineEdit* edit, Formatters formatters)
{
    return new LineEditFormatter(edit, std::move(formatters));
}

LineEditFormatter::LineEditFormatter(QLineEdit* edit, Formatters formatters)
    : QObject(edit), m_edit(edit), m_formatters(std::move(formatters)), m_previous(current())
{
    // QLineEdit emits textEdited before textChanged and the cursor signals, so these keep the
    // state from before an edit until textEdited has used it. textChanged may come late, after
    // the filtered text was put in; reading the field itself keeps that harmless.
    const auto remember = [this] {
        if (!m_applying)
            m_previous = current();
    };
    connect(edit, &QLineEdit::textEdited, this, [this] { onTextEdited(); });
    connect(edit, &QLineEdit::textChanged, this, remember);
    connect(edit, &QLineEdit::cursorPositionChanged, this, remember);
    connect(edit, &QLineEdit::selectionChanged, this, remember);
}

TextEditValue LineEditFormatter::current() const
{
    const int caret = m_edit->cursorPosition();
    int base = caret;
    if (m_edit->hasSelectedText()) {
        const int start = m_edit->selectionStart();
        const int end = m_edit->selectionEnd();
        base = caret == start ? end : start;
    }
    return {m_edit->text(), base, caret};
}

void LineEditFormatter::onTextEdited()
{
    const TextEditValue proposed = current();
    TextEditValue shown = proposed;
    for (const auto& formatter : std::as_const(m_formatters)) {
        if (formatter)
            shown = formatter->formatEditUpdate(m_previous, shown);
    }
    if (shown != proposed) {
        m_applying = true;
        if (shown.text != proposed.text)
            m_edit->setText(shown.text);
        const int length = int(shown.text.size());
        const int base = std::clamp(shown.selectionBase < 0 ? length : shown.selectionBase, 0, length);
        const int extent = std::clamp(shown.selectionExtent < 0 ? length : shown.selectionExtent, 0, length);
        if (base == extent)
            m_edit->setCursorPosition(extent);
        else
            m_edit->setSelection(base, extent - base);
        m_applying = false;
    }
    m_previous = current();
}

}  // namespace utilvano
