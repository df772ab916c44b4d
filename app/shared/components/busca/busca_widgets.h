#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "shared/stores/observable.h"

class BuscaWidget;
class QLabel;
class QVBoxLayout;
namespace observable_detail {
class Observer;
}

namespace entidade_busca {

// The text a field shows for a record: its trade name when it has one, else its name.
template <typename T>
QString nomeDe(const std::optional<T>& record)
{
    if (!record) return QString();
    if constexpr (requires { record->nomeFantasia; }) return record->nomeFantasia.value_or(QString());
    else return record->nome.value_or(QString());
}

// Errors of these searches are not the widget's: they go to the error log of detached work.
template <typename C, typename Fn>
void runDetached(std::shared_ptr<C> controller, Fn select)
{
    detach([](std::shared_ptr<C> c, Fn s) -> QCoro::Task<void> { co_await s(*c); }(std::move(controller), select));
}

}  // namespace entidade_busca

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
