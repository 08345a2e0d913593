.pragma library
.import Tavrel 1.0 as Tavrel

// How the style singletons reach each other and the application. A singleton that imported
// Tavrel itself would depend on every other singleton of the module, and two that did so on
// each other: the engine reports each such pair as a cyclic dependency at start. Read in a
// binding, a value still follows its changes.

function defaultStyle() {
    return Tavrel.DefaultStyle
}

function appIcons() {
    return Tavrel.AppIcons
}

// Null where no application registered itself (the QML test runner may not).
function application() {
    return typeof Tavrel.AppCpp === "undefined" ? null : Tavrel.AppCpp
}
