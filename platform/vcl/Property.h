#pragma once
// Properties in the manner of the class library: `Grid->Visible = true`, `if (Button->Enabled)`.
// A Property forwards reads and writes to its control's getter and setter, so a widget and the
// program's view of it can never disagree.
#include <functional>
#include <ostream>
#include <string>
#include <utility>

template <class T>
class Property {
public:
    Property(std::function<T()> get, std::function<void(const T&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    Property(const Property&) = delete;

    operator T() const { return get_(); }
    T operator()() const { return get_(); }
    Property& operator=(const T& v) { set_(v); return *this; }
    // Assigning one property to another copies the value, never the binding.
    Property& operator=(const Property& other) { set_(other.get_()); return *this; }
    template <class U>
        requires std::is_convertible_v<U, T>
    Property& operator=(U&& v) { set_(T(std::forward<U>(v))); return *this; }

    friend bool operator==(const Property& a, const T& b) { return a.get_() == b; }
    friend bool operator!=(const Property& a, const T& b) { return a.get_() != b; }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
};

inline bool operator==(const Property<std::string>& a, const char* b) { return a() == b; }
inline bool operator!=(const Property<std::string>& a, const char* b) { return a() != b; }
inline std::string operator+(const Property<std::string>& a, const std::string& b) { return a() + b; }
inline std::string operator+(const std::string& a, const Property<std::string>& b) { return a + b(); }
inline std::string operator+(const Property<std::string>& a, const char* b) { return a() + b; }
template <class T>
std::ostream& operator<<(std::ostream& os, const Property<T>& p) { return os << p(); }
