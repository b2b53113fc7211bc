// WidgetDumpFields: what a window that draws itself adds to the widget dump of test builds.
#pragma once

#include <string>

// A window whose contents the toolkit cannot describe (a picture it paints) names them here;
// the dump appends the text to the window's JSON object.
class WidgetDumpFields
{
public:
    virtual ~WidgetDumpFields() = default;
    // Further members of the window's JSON object, each starting with a comma:
    // ,"key":value...
    virtual std::string DumpFields() const = 0;
};
