// A view controller: owns a view, made by an interface file (inline view), from another interface file
// by name (loaded on first use of View), or as a plain screen-sized view. It hears when its view is
// added directly to a visible window (ViewDidAppear) or is about to be removed from one
// (ViewWillDisappear), and is the next responder of its view.
#pragma once

#include "platform/foundation/ClassRegistry.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class UIViewController : public UIResponder {
public:
    // The phone's init: a plain view made on first use.
    UIViewController();
    // The phone's initWithCoder: (made by an interface file, which sets the view).
    explicit UIViewController(const NSCoder& coder);
    // The phone's initWithNibName:bundle:: the view comes from the interface file `nibName` of the main
    // bundle, whose owner outlet "view" it connects. The bundle argument is accepted and unused.
    explicit UIViewController(std::string nibName, const std::string& bundle = {});
    ~UIViewController() override;

    // Loads the view on first use (LoadView).
    const std::shared_ptr<UIView>& View();
    void SetView(std::shared_ptr<UIView> view);
    bool IsViewLoaded() const { return view != nullptr; }
    const std::shared_ptr<UIView>& ViewIfLoaded() const { return view; }
    const std::string& NibName() const { return nibName; }
    // Names the interface file to load the view from (the interface-file loader); no effect once loaded.
    void SetNibName(std::string name) { nibName = std::move(name); }

    virtual void LoadView();
    virtual void ViewDidAppear(bool animated);
    virtual void ViewWillDisappear(bool animated);

    UIResponder* NextResponder() const override;
    // The outlet "view" sets the view (InvalidCastException for an object that is not a view).
    void SetOutlet(const std::string& name, std::shared_ptr<NSObject> object) override;

private:
    std::string nibName;
    std::shared_ptr<UIView> view;
    std::vector<std::shared_ptr<NSObject>> nibObjects;
};

} // namespace platform
