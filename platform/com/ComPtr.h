#pragma once
// Reference counting in the manner of COM interfaces: the program takes and drops references
// explicitly (it holds two on the register server), and an object ends on its last Release.
#include <atomic>
#include <cstdint>
#include <utility>

using HRESULT = int32_t;   // 32 bits: the failure codes have the sign bit set
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

class IUnknownRef {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;

protected:
    virtual ~IUnknownRef() = default;
};

// Implements AddRef/Release for an interface; the object deletes itself on the last Release.
template <class Interface>
class RefCounted : public Interface {
public:
    unsigned long AddRef() override { return ++refs_; }
    unsigned long Release() override
    {
        unsigned long left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    unsigned long RefCount() const { return refs_; }

private:
    std::atomic<unsigned long> refs_{0};
};

// Holder of one reference, like the class library's interface holder.
template <class Interface>
class TComInterface {
public:
    TComInterface() = default;
    explicit TComInterface(Interface* p) : p_(p) { if (p_) p_->AddRef(); }
    TComInterface(const TComInterface& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    TComInterface& operator=(const TComInterface& o)
    {
        TComInterface copy(o);
        std::swap(p_, copy.p_);
        return *this;
    }
    ~TComInterface() { Reset(); }

    // Takes over a reference the caller already owns.
    void Attach(Interface* p) { Reset(); p_ = p; }
    void Reset()
    {
        Interface* p = std::exchange(p_, nullptr);
        if (p) p->Release();
    }
    Interface* get() const { return p_; }
    Interface* operator->() const { return p_; }
    bool IsBound() const { return p_ != nullptr; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Interface* p_ = nullptr;
};
