#pragma once

#include <QLabel>

namespace ui {

// A one-line static text that ends in "…" where it does not fit, as a user name longer than
// its line does; the text itself (QLabel::text, GetControlText) stays whole.
class ElidedLabel final : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    // What is drawn: the text, cut to the width the label has now.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
