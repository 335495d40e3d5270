/*
 * Builds the four small windows in code. Each constructor names its form, sizes and centres it,
 * then creates the child controls with the form as owner and sets their bounds, fonts and
 * captions, using small local lambdas for what the controls of one kind share. Only TForm5 binds
 * handlers, and only after all its controls exist. The global pointers stay null until start-up
 * passes each one to Application->CreateForm.
 */
#include "calivo/Forms.h"

TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;

TForm2::TForm2(TComponent* owner) : TForm(owner)
{
    Name = "Form2";
    Caption = "CALIVO  V0.1";
    SetBounds(0, 0, 602, 263);
    Position = TPosition::poScreenCenter;
    Panel1 = new TPanel(this, this);
    Panel1->Name = "Panel1";
    Panel1->SetBounds(16, 16, 457, 153);
    Panel1->SetColor(cl3DLight);
    Image1 = new TImage(this, Panel1);
    Image1->Name = "Image1";
    Image1->SetBounds(16, 24, 129, 113);
    Image1->Stretch = true;
    // Every label on the About panel is 240 wide, centred and at x 208. AutoSize is off, so any
    // caption keeps that box, and only the y position and the text vary.
    auto label = [this](TLabel*& field, const char* name, int y, const char* text) {
        field = new TLabel(this, Panel1);
        field->Name = name;
        field->AutoSize = false;
        field->SetBounds(208, y, 240, 16);
        field->SetAlignment(TLabel::Alignment::Center);
        field->Caption = text;
    };
    label(Label3, "Label3", 24, "Calivo   V 1.9");
    // The title gets a larger bold font, and its height goes from 16 to 20 so the bigger text
    // fits.
    Label3->SetFont({"", -15, clDefault, true});
    Label3->Height = 20;
    label(Label4, "Label4", 56, "Temperature Controller");
    label(Label2, "Label2", 72, "Parameter Setup Program");
    label(Label1, "Label1", 88, "All Rights Reserved");
}

void TForm2::AboutOkClick(TObject*) { ModalResult = mrNone; }

TForm3::TForm3(TComponent* owner) : TForm(owner)
{
    Name = "Form3";
    // With no border style and no border icons, the busy notice has no title bar to close it by.
    BorderStyle = TFormBorderStyle::bsNone;
    BorderIcons = 0;
    SetBounds(0, 0, 309, 48);
    SetColor(clInactiveBorder);
    Position = TPosition::poScreenCenter;
    // The label sizes itself to its caption, so every dot shows whatever width the face draws.
    Label1 = new TLabel(this, this);
    Label1->Name = "Label1";
    Label1->SetBounds(49, 13, 214, 24);
    Label1->SetFont({"", -19, clBlue, false});
    Label1->Caption = "Reading Data now............";
}

TForm5::TForm5(TComponent* owner) : TForm(owner)
{
    Name = "Form5";
    SetBounds(0, 0, 383, 218);
    BorderIcons = 0;
    Position = TPosition::poScreenCenter;

    Label1 = new TLabel(this, this);
    Label1->Name = "Label1";
    Label1->SetBounds(48, 16, 187, 19);
    // Kept but hidden; the two headings below label the inputs instead.
    Label1->Caption = "請輸入要掃描的起始位址";
    Label1->Visible = false;

    auto heading = [this](TLabel*& field, const char* name, int x, const char* text) {
        field = new TLabel(this, this);
        field->Name = name;
        field->AutoSize = false;
        field->SetBounds(x, 48, 100, 16);
        field->SetAlignment(TLabel::Alignment::Center);
        field->SetColor(clYellow);
        field->SetFont({"Arial", -16, clMaroon, true});
        field->Caption = text;
    };
    heading(Label2, "Label2", 16, "Start Addr");
    heading(Label3, "Label3", 152, "End Addr");

    auto edit = [this](TMaskEdit*& field, const char* name, int x) {
        field = new TMaskEdit(this, this);
        field->Name = name;
        field->SetBounds(x, 64, 100, 25);
        // The mask takes up to three digits, as MaxLength 3 does. Both edits start at "1",
        // matching the up-downs' starting position.
        field->SetEditMask("999;0;_");
        field->MaxLength = 3;
        field->SetFont({"Arial", -15, clDefault, false});
        field->Text = "1";
    };
    edit(MaskEdit1, "MaskEdit1", 16);
    edit(MaskEdit2, "MaskEdit2", 152);

    // Each spinner sits at the right end of its edit (116 = 16 + 100) and runs from 1 to 255
    // without wrapping past either end.
    auto updown = [this](TUpDown*& field, const char* name, int x) {
        field = new TUpDown(this, this);
        field->Name = name;
        field->SetBounds(x, 64, 16, 24);
        field->Min = 1;
        field->Max = 255;
        field->Position = 1;
        field->Wrap = false;
    };
    updown(UpDown1, "UpDown1", 116);
    updown(UpDown2, "UpDown2", 251);

    // The OK button; the Write Multiple bench fills both edits and clicks it in place of a user.
    Button1 = new TButton(this, this);
    Button1->Name = "Button1";
    Button1->Caption = "OK";
    Button1->SetBounds(104, 104, 75, 25);

    // Handlers are bound after every control exists, and DoCreate comes last, so the create
    // handler finds all fields set.
    OnCreate = Bind(this, &TForm5::FormCreate);
    Button1->OnClick = Bind(this, &TForm5::Button1Click);
    UpDown1->OnClick = [this](TObject* s, TUDBtnType b) { UpDown1Click(s, b); };
    UpDown2->OnClick = [this](TObject* s, TUDBtnType b) { UpDown2Click(s, b); };
    DoCreate();
}

TForm6::TForm6(TComponent* owner) : TForm(owner)
{
    Name = "Form6";
    Caption = "ReadMe";
    SetBounds(0, 0, 619, 578);
    Position = TPosition::poScreenCenter;
    RichEdit1 = new TRichEdit(this, this);
    RichEdit1->Name = "RichEdit1";
    RichEdit1->SetBounds(0, 0, 602, 523);
    RichEdit1->SetFont({"", -15, clDefault, false});
    RichEdit1->Lines.SetText("RichEdit1");
}


