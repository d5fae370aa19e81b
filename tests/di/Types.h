// Small object graph shared by the container tests; mirrors how the app wires a screen.
#pragma once

#include <memory>
#include <string>

namespace di_test {

struct Iface {
    virtual ~Iface() = default;
};
struct OtherIface {
    virtual ~OtherIface() = default;
    int marker = 7;
};
// Two bases, so an alias that skips the pointer adjustment answers with the wrong address.
struct Impl : OtherIface, Iface {
    std::string name;
    explicit Impl(std::string n = {}) : name(std::move(n)) {}
};

struct Shared {};
struct Repository {};

struct Other {
    std::shared_ptr<Shared> shared;
};
struct Context {
    std::shared_ptr<Repository> repository;
    std::shared_ptr<Shared> shared;
    std::shared_ptr<Other> other;
};
struct ViewModel {
    struct Configuration {
        std::string payload;
    };
    std::shared_ptr<Context> context;
    std::shared_ptr<Configuration> configuration;
};

}  // namespace di_test
