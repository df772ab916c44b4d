#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QWidget>

#include "shared/components/busca/busca_widget_controllers.h"

class BuscaWidget;
class QLabel;
class QVBoxLayout;
namespace observable_detail {
class Observer;
}

// The shared shape of the entity lookups: a caption, the lookup field (not required, with a
// clear button) and the trailing spacer. The field's text follows the controller's choice.
class EntidadeBuscaWidget : public QWidget {
    Q_OBJECT
public:
    BuscaWidget* busca() const { return busca_; }
    QLabel* caption() const { return caption_; }
    // Whether the caption and the field are shown (the widget itself stays in its layout).
    bool contentShown() const;

protected:
    struct Layout {
        bool spacerAfterCaption = false;
        bool trailingSpacer = true;
    };
    EntidadeBuscaWidget(const QString& caption, Layout layout, QWidget* parent);
    // Builds the field; `onTap` and `onClear` are the controller's select and clear.
    void build(std::function<void()> onTap, std::function<void()> onClear);
    // Keeps the field's text equal to what `text` reads, from now on.
    void follow(std::function<QString()> text);
    // Keeps something else in step with what `value` reads.
    void followFlag(std::function<bool()> value, std::function<void(bool)> apply);
    void setContentShown(bool shown);

private:
    QString captionText_;
    Layout layout_;
    QWidget* content_;
    QVBoxLayout* column_;
    QLabel* caption_;
    BuscaWidget* busca_ = nullptr;
    std::vector<std::shared_ptr<void>> reactions_;
};

class ClienteBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit ClienteBuscaWidget(std::shared_ptr<ClienteBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<ClienteBuscaWidgetController> controller_;
};

class FornecedorBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit FornecedorBuscaWidget(std::shared_ptr<FornecedorBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<FornecedorBuscaWidgetController> controller_;
};

// While `operadorAdmin` is false the field is locked: disabled, without tap or clear button.
class OperadorBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    OperadorBuscaWidget(std::shared_ptr<OperadorBuscaWidgetController> controller, const QString& label,
                        QWidget* parent = nullptr);

private:
    void applyLock(bool admin);
    std::shared_ptr<OperadorBuscaWidgetController> controller_;
};

// Shown only while the controller's `visibility` is true; decides it again when created.
class DispositivoBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit DispositivoBuscaWidget(std::shared_ptr<DispositivoBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<DispositivoBuscaWidgetController> controller_;
};

// Failures of the search are shown in the error dialog.
class TaxaServicoBuscaWidget : public EntidadeBuscaWidget {
    Q_OBJECT
public:
    explicit TaxaServicoBuscaWidget(std::shared_ptr<TaxaServicoBuscaWidgetController> controller, QWidget* parent = nullptr);

private:
    std::shared_ptr<TaxaServicoBuscaWidgetController> controller_;
};
