#pragma once

#include <functional>

#include "shared/components/form/line_edit_form_field.h"

// A labelled line edit of the NF-e settings forms whose check, save and edit callbacks are the
// screen's own (most checks apply only while issuing is on).
class CampoTextoFormField : public LineEditFormField {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString key;
        QString initialValue;
        Check check;
        std::function<void(const QString&)> onSaved;
        std::function<void(const QString&)> onEdited;
        bool readOnly = false;
    };
    explicit CampoTextoFormField(Options options, QWidget* parent = nullptr);
    void save() override;
    void setText(const QString& text);
    QToolButton* botao(bool noFim, const QIcon& icon, const QString& key, const QString& tooltip)
    {
        return addButton(noFim ? End::end : End::start, icon, key, tooltip);
    }

protected:
    void userEdited(const QString& text) override;

private:
    Options options_;
};
