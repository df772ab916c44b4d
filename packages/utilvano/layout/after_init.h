#pragma once

namespace utilvano {

// Runs a page's initial loading once, the first time its state is ready (a Qt page calls
// didChangeDependencies from its first showEvent or after it is inserted into the window);
// later calls do nothing.
class AfterInitMixin {
public:
    virtual ~AfterInitMixin() = default;
    void didChangeDependencies()
    {
        if (initialised_) return;
        didInitState();
        initialised_ = true;
    }
    bool initialised() const { return initialised_; }

protected:
    virtual void didInitState() = 0;

private:
    bool initialised_ = false;
};

}  // namespace utilvano
