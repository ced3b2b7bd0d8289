#pragma once
// The wait cursor for long work on the one thread: shown while an instance lives and put back
// however the work ends, an error included. Instances nest; the arrow returns when the outermost
// one ends. Without an application object (a tool or a test without Qt's loop) it does nothing.

class TWaitCursor {
  public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

  private:
    bool shown_ = false;
};
