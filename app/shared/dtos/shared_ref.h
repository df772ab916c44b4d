#pragma once

#include <memory>

#include <QtGlobal>
#include <vector>

// Records hold some nested records and lists by reference, the way their copies are expected to
// see each other: a copy of the holder (and its `clone`) shares them, so a barcode added through
// the copy is in the source too. A new holder gets its own.

// A nested record that is always there.
template <typename T>
class SharedRef {
public:
    SharedRef() : p_(std::make_shared<T>()) {}
    SharedRef(T value) : p_(std::make_shared<T>(std::move(value))) {}  // NOLINT: implicit on purpose
    explicit SharedRef(std::shared_ptr<T> p) : p_(p ? std::move(p) : std::make_shared<T>()) {}

    T* operator->() const { return p_.get(); }
    T& operator*() const { return *p_; }
    const std::shared_ptr<T>& ptr() const { return p_; }
    bool sameObject(const SharedRef& other) const { return p_ == other.p_; }

private:
    std::shared_ptr<T> p_;
};

// A list that is always there, shared the same way.
template <typename T>
class SharedList {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() : p_(std::make_shared<std::vector<T>>()) {}
    SharedList(std::initializer_list<T> items) : p_(std::make_shared<std::vector<T>>(items)) {}
    SharedList(std::vector<T> items) : p_(std::make_shared<std::vector<T>>(std::move(items))) {}  // NOLINT
    explicit SharedList(std::shared_ptr<std::vector<T>> p) : p_(p ? std::move(p) : std::make_shared<std::vector<T>>()) {}

    std::vector<T>& items() const { return *p_; }
    bool sameObject(const SharedList& other) const { return p_ == other.p_; }

    iterator begin() const { return p_->begin(); }
    iterator end() const { return p_->end(); }
    qsizetype size() const { return static_cast<qsizetype>(p_->size()); }
    bool isEmpty() const { return p_->empty(); }
    bool empty() const { return p_->empty(); }
    T& operator[](qsizetype i) const { return (*p_)[static_cast<size_t>(i)]; }
    T& front() const { return p_->front(); }
    T& back() const { return p_->back(); }
    void append(T item) const { p_->push_back(std::move(item)); }
    void push_back(T item) const { p_->push_back(std::move(item)); }
    void clear() const { p_->clear(); }

private:
    std::shared_ptr<std::vector<T>> p_;
};
