/*
 * Replaces Qt's accessible interface for combo boxes that carry an accessible name, so assistive
 * tools read that name, the shown entry as value, the popup list as the only child and a show-menu
 * action. The factory is installed once per process; Qt asks it about each object and uses its own
 * interface when it returns null.
 */
#include "app/qt/accessible_combo.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <mutex>

namespace cangtou {
namespace {

class NamedComboAccessible : public QAccessibleWidget {
 public:
  explicit NamedComboAccessible(QComboBox* combo)
      : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->accessibleName();
    if (t == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    // Child 0 is the popup list view's interface; any other index has none.
    return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == combo()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
  void doAction(const QString& name) override {
    if (name == showMenuAction()) {
      combo()->showPopup();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* NamedComboFactory(const QString& className, QObject* object) {
  auto* combo = qobject_cast<QComboBox*>(object);
  // Only an exact "QComboBox" class name with a non-empty accessible name is taken; everything
  // else keeps Qt's default.
  if (className != QLatin1String("QComboBox") || !combo || combo->accessibleName().isEmpty())
    return nullptr;
  return new NamedComboAccessible(combo);
}

}  // namespace

void InstallNamedComboAccessibility() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(NamedComboFactory); });
}

}  // namespace cangtou
