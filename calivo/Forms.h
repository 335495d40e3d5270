#pragma once
// The program's small windows: About (TForm2), busy notice (TForm3), scan range (TForm5),
// read-me (TForm6); the profile (TForm7) and program (TForm8) editors have units of their own.
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "platform/vcl/Vcl.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* owner);
    TPanel* Panel1;
    TImage* Image1;
    TLabel *Label1, *Label2, *Label3, *Label4;
    void AboutOkClick(TObject* Sender);
};

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* owner);
    TLabel* Label1;
};

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* owner);
    TLabel *Label1, *Label2, *Label3;
    TMaskEdit *MaskEdit1, *MaskEdit2;
    TUpDown *UpDown1, *UpDown2;
    TButton* Button1;
    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void UpDown1Click(TObject* Sender, TUDBtnType Button);
    void UpDown2Click(TObject* Sender, TUDBtnType Button);
};

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* owner);
    TRichEdit* RichEdit1;
};



extern TForm2* Form2;
extern TForm3* Form3;
extern TForm5* Form5;
extern TForm6* Form6;
