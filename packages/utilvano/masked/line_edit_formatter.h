#pragma once

#include "utilvano/masked/text_input_formatter.h"

#include <QList>
#include <QObject>

#include <memory>

class QLineEdit;

namespace utilvano {

// Runs a QLineEdit's user edits through edit filters, in order, and puts the filtered text and
// caret back. Text set by code is left as it is and becomes the previous value of the next edit.
class LineEditFormatter : public QObject {
public:
    using Formatters = QList<std::shared_ptr<TextInputFormatter>>;

    // The returned object is a child of `edit` and lives as long as it.
    static LineEditFormatter* install(QLineEdit* edit, Formatters formatters);

private:
    LineEditFormatter(QLineEdit* edit, Formatters formatters);
    TextEditValue current() const;
    void onTextEdited();

    QLineEdit* m_edit;
    Formatters m_formatters;
    TextEditValue m_previous;
    bool m_applying = false;
};

}  // namespace utilvano
