#pragma once
// The loading state of a component while a form applies its stored properties: the form calls
// Begin_Loading, sets the properties in declaration order, then End_Loading, which runs Loaded.

namespace qrn {

class TComponent_State {
 public:
  virtual ~TComponent_State() = default;
  bool Loading() const { return loading_; }
  void Begin_Loading() {
    loading_ = true;
    Loading_Started();
  }
  void End_Loading() {
    loading_ = false;
    Loaded();
  }

 protected:
  // Runs when loading begins.
  virtual void Loading_Started() {}
  // Runs after loading has ended; overrides do their own work after the base's.
  virtual void Loaded() {}

 private:
  bool loading_ = false;
};

}  // namespace qrn
