#include "ui/ControlClasses.h"

#include <map>

namespace ui {
namespace {

std::map<std::string, ControlFactory>& Classes() {
    static std::map<std::string, ControlFactory> classes;
    return classes;
}

}  // namespace

bool RegisterControlClass(const std::string& className, ControlFactory factory) {
    return Classes().emplace(className, std::move(factory)).second;
}

bool IsControlClassRegistered(const std::string& className) {
    return Classes().contains(className);
}

const ControlFactory* FindControlClass(const std::string& className) {
    const auto it = Classes().find(className);
    return it == Classes().end() ? nullptr : &it->second;
}

}  // namespace ui
