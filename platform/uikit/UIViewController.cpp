// Controller views: set directly, loaded from an interface file, or made plain.
#include "platform/uikit/UIViewController.h"

#include "platform/system/Errors.h"
#include "platform/uikit/InterfaceFile.h"

namespace platform {

UIViewController::UIViewController() = default;

// The coder is ignored and the nib name stays empty, so the view comes only from an interface file
// connecting the "view" outlet; if nothing connects it, first use of View makes a plain 320 x 480
// view.
UIViewController::UIViewController(const NSCoder&) {}

UIViewController::UIViewController(std::string nibName, const std::string&)
    : nibName(std::move(nibName)) {}

UIViewController::~UIViewController() {
    // Clears the back pointer only while the view still names this controller, so a view already
    // handed to another controller keeps that owner.
    if (view && view->controller == this) {
        view->controller = nullptr;
    }
}

const std::shared_ptr<UIView>& UIViewController::View() {
    // LoadView runs only while no view is set; a LoadView override that sets none makes every call
    // throw instead of returning null.
    if (!view) {
        LoadView();
        if (!view) {
            throw InvalidOperationException("UIViewController: " + TypeNameOf(*this) +
                                            "::LoadView set no view");
        }
    }
    return view;
}

void UIViewController::SetView(std::shared_ptr<UIView> value) {
    // The old view is detached first so it stops reporting this controller; a null value unloads
    // the view.
    if (view && view->controller == this) {
        view->controller = nullptr;
    }
    view = std::move(value);
    if (view) {
        view->controller = this;
    }
}

void UIViewController::LoadView() {
    // With no nib name the view is a plain 320 x 480 view; otherwise the file is loaded with this
    // controller as owner, and its "view" connection arrives through SetOutlet, which calls
    // SetView.
    if (nibName.empty()) {
        SetView(std::make_shared<UIView>(CGRect(0, 0, 320, 480)));
        return;
    }
    InterfaceFile::Contents contents = InterfaceFile::Load(nibName, this);
    // The controller keeps references to the file's objects so they outlive the Load call.
    nibObjects = std::move(contents.objects);
    if (!view) {
        throw InterfaceFileException(contents.path, "connects no view to the outlet 'view' of its owner");
    }
}

void UIViewController::ViewDidAppear(bool) {}

void UIViewController::ViewWillDisappear(bool) {}

UIResponder* UIViewController::NextResponder() const {
    // The chain goes from the controller to its view's superview; with no view it ends here.
    return view ? view->Superview() : nullptr;
}

void UIViewController::SetOutlet(const std::string& name, std::shared_ptr<NSObject> object) {
    if (name == "view") {
        auto asView = std::dynamic_pointer_cast<UIView>(object);
        // A null object passes and unloads the view; a non-null object that is not a UIView throws
        // before the view changes.
        if (object && !asView) {
            throw InvalidCastException("Outlet 'view' of a view controller takes a UIView, not a " +
                                           TypeNameOf(*object),
                                       "platform::UIView");
        }
        SetView(std::move(asView));
    }
    // The base class records the connection under its name, for "view" as for any other outlet.
    NSObject::SetOutlet(name, std::move(object));
}

} // namespace platform
