/*
 * Shows the states in a drop-down and keeps one of them selected. ufs_, the rows of the combo box
 * and the search in indexOf all follow the order of UF::values(), so index_ means the same in
 * each. The constructor finds the starting index, the user's choice moves it, and uf and save read
 * it.
 */
#include "shared/components/form/uf_form_field_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "shared/components/widgets/basic_widgets.h"
#include "shared/utils/assets_path.h"

UfFormFieldWidget::UfFormFieldWidget(Options options, QWidget* parent)
    : FormField(parent), options_(std::move(options)), ufs_(utilvano::UF::values())
{
    index_ = indexOf(options_);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("UF"));
    label->setProperty("role", "fieldLabel");
    col->addWidget(label);
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("Drop uf"));
    combo_->setMinimumHeight(44);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->setMaxVisibleItems(12);
    combo_->setStyleSheet(QStringLiteral("QComboBox::drop-down { border: none; width: 32px; }"
                                         "QComboBox::down-arrow { image: url(%1); width: 24px; height: 24px; }")
                              .arg(AssetsPath::file(QStringLiteral("icons/arrow_drop_down.svg"))));
    // Rows are added in list order and must stay unsorted, because a row number is used directly
    // as an index into ufs_.
    for (const utilvano::UF& uf : std::as_const(ufs_))
        combo_->addItem(uf.sigla() + QStringLiteral(" - ") + uf.nome(), uf.codigo());
    combo_->setCurrentIndex(index_);
    label->setBuddy(combo_);
    col->addWidget(combo_);
    col->addWidget(new DefaultSizedBox);
    // activated fires for the user's choice only, also when the same row is picked again, which
    // the check filters out. Code that moves the combo box itself does not change index_.
    connect(combo_, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || i == index_) return;
        index_ = i;
        emit changed();
    });
}

int UfFormFieldWidget::indexOf(const Options& options)
{
    const QList<utilvano::UF> ufs = utilvano::UF::values();
    for (int i = 0; i < ufs.size(); ++i) {
        const utilvano::UF& uf = ufs.at(i);
        const bool match = std::visit(
            [&uf](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                // An unset value matches no state, so the loop runs to its end and the result is
                // 0.
                if constexpr (std::is_same_v<T, std::monostate>) return false;
                else if constexpr (std::is_same_v<T, utilvano::UF>) return uf == v;
                else return uf.equals(v);
            },
            options.value);
        if (match) return i;
    }
    // The same result as for a match with the first state; callers cannot tell the two apart.
    return 0;
}

utilvano::UF UfFormFieldWidget::uf() const { return ufs_.at(index_); }

void UfFormFieldWidget::save()
{
    if (options_.onSaved) options_.onSaved(uf());
}
