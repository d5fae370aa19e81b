// Two-way bindings: a view writes one field of the state by sending one action that carries the
// new value. A plain value; thread-safe to copy.
#pragma once

#include <memory>
#include <ostream>
#include <utility>

#include "store/Action.h"
#include "store/Reducer.h"

namespace store {

template <class State>
class BindingAction {
public:
    template <class V>
    static BindingAction set(V State::*field, V value) {
        return BindingAction(std::make_shared<const FieldChange<V>>(field, std::move(value)));
    }

    void apply(State& state) const { change_->apply(state); }

    // Whether this action writes `field`, for reducers that react to one binding.
    template <class V>
    bool is(V State::*field) const {
        return value(field) != nullptr;
    }
    // The value written to `field`, or nullptr when another field is written.
    template <class V>
    const V* value(V State::*field) const {
        const auto* change = dynamic_cast<const FieldChange<V>*>(change_.get());
        return change && change->field == field ? &change->value : nullptr;
    }

    // Same field, equal value.
    bool operator==(const BindingAction& other) const { return change_->equals(*other.change_); }

    friend std::ostream& operator<<(std::ostream& os, const BindingAction& action) {
        os << "binding(";
        action.change_->print(os);
        return os << ")";
    }

private:
    struct Change {
        virtual ~Change() = default;
        virtual void apply(State& state) const = 0;
        virtual bool equals(const Change& other) const = 0;
        virtual void print(std::ostream& os) const = 0;
    };

    template <class V>
    struct FieldChange final : Change {
        FieldChange(V State::*field, V value) : field(field), value(std::move(value)) {}
        void apply(State& state) const override { state.*field = value; }
        bool equals(const Change& other) const override {
            const auto* same = dynamic_cast<const FieldChange*>(&other);
            return same && same->field == field && same->value == value;
        }
        void print(std::ostream& os) const override {
            if constexpr (requires(std::ostream & s, const V& v) { s << v; }) {
                os << value;
            } else {
                os << "...";
            }
        }

        V State::*field;
        V value;
    };

    explicit BindingAction(std::shared_ptr<const Change> change) : change_(std::move(change)) {}

    std::shared_ptr<const Change> change_;
};

// binding(&State::selectedDate, date): the action a view sends when it writes that field.
template <class State, class V, class U>
BindingAction<State> binding(V State::*field, U&& value) {
    return BindingAction<State>::set(field, V(std::forward<U>(value)));
}

// Writes the bound field before `reducer` sees the binding action, so the reducer only handles
// the follow-up of a write (if any). Action must be a std::variant with a BindingAction<State>.
// Called as withBindings<State, Action>(reduce).
template <class State, class Action>
Reducer<State, Action> withBindings(Reducer<State, Action> reducer) {
    return [reducer = std::move(reducer)](State& state, const Action& action) {
        if (const auto* binding = caseOf<BindingAction<State>>(action)) binding->apply(state);
        return reducer(state, action);
    };
}

}  // namespace store
