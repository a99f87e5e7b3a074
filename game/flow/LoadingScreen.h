// What the level flow needs of the start-up loading screen, without knowing the interface: closing it
// once the first main level shows. The interface's loading panel (game/ui) registers itself as it
// awakes; with none in the scene there is nothing to close.
#pragma once

class LoadingScreen {
 public:
  virtual ~LoadingScreen() = default;
  virtual void Close() = 0;

  static void CloseCurrent() {
    if (_current) _current->Close();
  }

 protected:
  static void Register(LoadingScreen* screen) { _current = screen; }
  static void Unregister(LoadingScreen* screen) {
    if (_current == screen) _current = nullptr;
  }

 private:
  static inline LoadingScreen* _current = nullptr;
};
