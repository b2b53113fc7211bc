// Observer: the watching side of a Subject, one update operation per notification form.
#pragma once

#include <cstdint>
#include <string>

// Override the updates of interest; all of them do nothing by default.
class Observer
{
public:
    virtual ~Observer() = default;
    virtual void Update() {}
    virtual void ExplicitUpdate(int32_t aspect, int32_t value) { (void)aspect, (void)value; }
    virtual void UpdateValues(int32_t aspect, int32_t value1, int32_t value2, int32_t value3, int32_t value4)
    {
        (void)aspect, (void)value1, (void)value2, (void)value3, (void)value4;
    }
    virtual void UpdateText(int32_t aspect, std::string text) { (void)aspect, (void)text; }
    virtual void UpdateNumber(int32_t number) { (void)number; }
};
